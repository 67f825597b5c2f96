package quor.hostile;

import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;

/**
 * Runs one file through the whole Java API: every format test and parser, every
 * factory that takes the parsed binary, debug information of every kind built over
 * each parsed binary and written to the exerciser's own file, the walk of everything
 * reachable, then the destruction of all of it. Counts what each entry point accepted, so a run
 * shows how deep its inputs reached. One per thread.
 */
final class Exerciser {
  private final Api api;
  private final Walker walker = new Walker();
  private final Map<String, int[]> accepted = new TreeMap<>();
  private final List<String> faults = new ArrayList<>();
  private final String dwarfOut;
  private static final boolean DWARF = DwarfBuild.available();

  /** `dwarfOut`: the file this exerciser writes debug information to. */
  Exerciser(Api api, java.nio.file.Path dwarfOut) {
    this.api = api;
    this.dwarfOut = dwarfOut.toString();
  }

  /** Runs `path` through everything; returns the faults it caused (also kept). */
  List<String> run(String path) {
    int before = walker.faults().size();
    List<Object> binaries = new ArrayList<>();
    for (Method entry : api.pathTakers) {
      Object result = walker.call(null, entry, new Object[] {path});
      count(entry, result != null && !Boolean.FALSE.equals(result));
      if (result instanceof quor.generic.Binary) binaries.add(result);
      walker.walk(result);
    }
    for (Object binary : binaries) {
      try {
        if (DWARF) {
          accepted(
              "quor.dwarf.Editor.write", DwarfBuild.write((quor.generic.Binary) binary, dwarfOut));
        }
      } catch (ReflectiveOperationException | RuntimeException e) {
        walker.faults().add("DWARF over " + binary.getClass().getName() + ": " + e);
      }
      for (Method entry : api.binaryTakers) {
        Object result = walker.call(null, entry, new Object[] {binary});
        count(entry, result != null);
        walker.walk(result);
      }
    }
    walker.destroyAll();
    List<String> found = new ArrayList<>(walker.faults().subList(before, walker.faults().size()));
    faults.addAll(found);
    return found;
  }

  private void count(Method entry, boolean yes) {
    accepted(entry.getDeclaringClass().getName() + "." + entry.getName(), yes);
  }

  private void accepted(String name, boolean yes) {
    int[] counts = accepted.computeIfAbsent(name, k -> new int[2]);
    counts[0] += yes ? 1 : 0;
    counts[1]++;
  }

  List<String> faults() { return faults; }

  long calls() { return walker.calls(); }

  /** One line per entry point: how many inputs it accepted. */
  String summary() {
    StringBuilder out = new StringBuilder();
    accepted.forEach(
        (name, c) -> out.append(String.format("  %-40s %6d of %d%n", name, c[0], c[1])));
    return out.toString();
  }
}
