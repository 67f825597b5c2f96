package quor.cli;

import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.Set;
import java.util.TreeMap;
import java.util.TreeSet;
import java.util.function.Consumer;
import java.util.regex.Pattern;
import quor.cli.report.Report;
import quor.pe.CHPEMetadata;
import quor.pe.CHPEMetadataARM64;
import quor.pe.CodeIntegrity;
import quor.pe.DataDirectory;
import quor.pe.ExceptionInfo;
import quor.pe.LoadConfiguration;
import quor.pe.RuntimeFunctionAArch64;
import quor.pe.aarch64.UnpackedFunction;

/**
 * PE images: the generic view, data directory 10, every load-configuration field the
 * image has (with its code-integrity record and CHPE metadata), and the exception
 * entries counted by class (each listed with -v).
 */
final class PeInspector implements FormatInspector {
  @Override
  public String name() {
    return "PE";
  }

  @Override
  public boolean recognises(String path) {
    return quor.pe.Utils.isPE(path);
  }

  @Override
  public void describe(String path, boolean verbose, Report report) throws InputError {
    try (quor.pe.Binary binary = quor.pe.Binary.parse(path)) {
      if (binary == null) {
        throw new InputError(path, "malformed PE file");
      }
      GenericDescription.describe(binary, report);
      Optional<DataDirectory> dir = binary.getLoadConfigurationDir();
      if (dir.isPresent()) {
        try (DataDirectory d = dir.get()) {
          report.child("load configuration directory",
              new Report()
                  .address("rva", Integer.toUnsignedLong(d.getRVA()))
                  .number("size", Integer.toUnsignedLong(d.getSize())));
        }
      }
      Optional<LoadConfiguration> lc = binary.getLoadConfiguration();
      if (lc.isPresent()) {
        try (LoadConfiguration c = lc.get()) {
          report.child("load configuration", loadConfiguration(c));
        }
      }
      exceptions(binary, verbose, report);
    }
  }

  /**
   * Every field the structure holds, in the structure's order, with its two records
   * where the field list puts them: the code-integrity record in its place, the CHPE
   * metadata right after the pointer that leads to it.
   */
  private static Report loadConfiguration(LoadConfiguration lc) {
    Map<String, Consumer<Report>> records = Map.of(
        "getCodeIntegrity", out -> lc.getCodeIntegrity().ifPresent(ci -> {
          try (CodeIntegrity record = ci) {
            out.child("code integrity", fields(record, CodeIntegrity.class, Map.of()));
          }
        }),
        "getCHPEMetadata", out -> lc.getCHPEMetadata().ifPresent(metadata -> {
          try (CHPEMetadata m = metadata) {
            out.child("chpe metadata", chpeMetadata(m));
          }
        }));
    return fields(lc, LoadConfiguration.class, records);
  }

  private static Report chpeMetadata(CHPEMetadata m) {
    Report chpe = new Report()
                      .text("kind", m instanceof CHPEMetadataARM64 ? "ARM64" : "x86")
                      .number("version", Integer.toUnsignedLong(m.getVersion()));
    if (m instanceof CHPEMetadataARM64) {
      chpe.include(fields(m, CHPEMetadataARM64.class, Map.of()));
    }
    return chpe;
  }

  /**
   * The values of {@code type}'s own getters of numbers on {@code target}, named after
   * the getters ("getGuardFlags": "guard flags"), in the order of the structure's
   * fields, with {@code records} adding the nested records at the places of their
   * getters; absent optional values are left out. Sizes, counts, versions and the like
   * are decimal, the other fields (addresses, offsets, flags) hexadecimal.
   */
  private static Report fields(Object target, Class<?> type, Map<String, Consumer<Report>> records) {
    Report out = new Report();
    for (String getter : inFieldOrder(type)) {
      Consumer<Report> record = records.get(getter);
      if (record != null) {
        record.accept(out);
        continue;
      }
      Object value;
      try {
        value = type.getDeclaredMethod(getter).invoke(target);
      } catch (NoSuchMethodException e) {
        continue; // a field the Java class does not read
      } catch (ReflectiveOperationException e) {
        throw new IllegalStateException(e);
      }
      OptionalLong number = unsigned(value);
      if (number == null || number.isEmpty()) continue;
      String name = label(getter);
      if (DECIMAL.matcher(name).find()) {
        out.unsigned(name, number.getAsLong());
      } else {
        out.address(name, number.getAsLong());
      }
    }
    return out;
  }

  /** Labels of the fields that hold an amount rather than an address or bits. */
  private static final Pattern DECIMAL =
      Pattern.compile("(size|count|version|threshold|timeout|timedatestamp|catalog)$");

  /**
   * The getters of {@code type} in field order: those the field list names, then any
   * other getter of a number it lacks, by name.
   */
  private static List<String> inFieldOrder(Class<?> type) {
    List<String> ordered = new ArrayList<>(FieldOrder.of(type.getSimpleName()));
    Set<String> others = new TreeSet<>();
    for (Method m : type.getDeclaredMethods()) {
      if (m.getParameterCount() == 0 && m.getName().matches("(get|set)[A-Z].*")
          && isNumber(m.getReturnType()) && !ordered.contains(m.getName())) {
        others.add(m.getName());
      }
    }
    ordered.addAll(others);
    return ordered;
  }

  private static boolean isNumber(Class<?> type) {
    return type == short.class || type == int.class || type == long.class
        || type == OptionalLong.class || type == OptionalInt.class;
  }

  /** The getter's value as an unsigned number, empty when absent; null for no number. */
  private static OptionalLong unsigned(Object value) {
    if (value instanceof Short s) return OptionalLong.of(Short.toUnsignedLong(s));
    if (value instanceof Integer i) return OptionalLong.of(Integer.toUnsignedLong(i));
    if (value instanceof Long l) return OptionalLong.of(l);
    if (value instanceof OptionalLong l) return l;
    if (value instanceof OptionalInt i) {
      return i.isPresent() ? OptionalLong.of(Integer.toUnsignedLong(i.getAsInt()))
                           : OptionalLong.empty();
    }
    return null;
  }

  /** "getGuardCfFunctionTable" as "guard cf function table", "getSEHandlerTable" as "se handler table". */
  static String label(String getter) {
    String words = getter.startsWith("get") ? getter.substring(3) : getter;
    return words.replaceAll("([a-z0-9])([A-Z])", "$1 $2")
        .replaceAll("([A-Z])([A-Z][a-z])", "$1 $2")
        .toLowerCase();
  }

  private static void exceptions(quor.pe.Binary binary, boolean verbose, Report report) {
    Map<String, Long> counts = new TreeMap<>();
    List<Report> listed = new ArrayList<>();
    try (quor.pe.Binary.ExceptionsIterator it = binary.getExceptions()) {
      while (it.hasNext()) {
        ExceptionInfo entry = it.next();
        String kind = entry == null ? "unknown" : entry.getClass().getSimpleName();
        counts.merge(kind, 1L, Long::sum);
        if (entry == null) continue;
        try (ExceptionInfo e = entry) {
          if (verbose) listed.add(entryReport(kind, e));
        }
      }
    }
    Report byClass = new Report();
    counts.forEach(byClass::number);
    report.child("exception entries", byClass);
    if (verbose) {
      report.items("exception entry list", listed);
    }
  }

  private static Report entryReport(String kind, ExceptionInfo e) {
    Report out = new Report()
                     .text("class", kind)
                     .address("rva", Integer.toUnsignedLong(e.getRVA()))
                     .address("offset", Integer.toUnsignedLong(e.getOffset()));
    if (e instanceof RuntimeFunctionAArch64 arm64) {
      out.number("length", arm64.getLength());
    }
    if (e instanceof UnpackedFunction u) {
      StringBuilder codes = new StringBuilder();
      for (byte b : u.getUnwindCode()) {
        codes.append(String.format("%02x", b & 0xff));
      }
      out.address("xdata rva", Integer.toUnsignedLong(u.getXdataRVA()))
          .number("epilog scopes", u.getNbEpilogScopes())
          .text("unwind codes", codes.toString())
          .address("exception handler offset", u.getExceptionHandlerOffset());
    }
    return out;
  }
}
