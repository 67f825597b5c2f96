package quor.cli;

import java.util.List;
import java.util.stream.Collectors;

/** The formats the inspector knows, tried in this order. */
final class Formats {
  static final List<FormatInspector> ALL =
      List.of(new ElfInspector(), new PeInspector(), new MachOInspector());

  private Formats() {}

  /** The inspector for the file's format, or null when none recognises it. */
  static FormatInspector find(String path) {
    for (FormatInspector format : ALL) {
      if (format.recognises(path)) {
        return format;
      }
    }
    return null;
  }

  /** "ELF, PE or Mach-O": the names for an error message. */
  static String names() {
    List<String> names = ALL.stream().map(FormatInspector::name).collect(Collectors.toList());
    if (names.size() == 1) {
      return names.get(0);
    }
    return String.join(", ", names.subList(0, names.size() - 1)) + " or "
        + names.get(names.size() - 1);
  }
}
