package quor.hostile;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import quor.testing.mutation.Layout;
import quor.testing.mutation.Mutator;

/**
 * Mutants of the real files through the whole Java API in one JVM (run it under
 * -Xcheck:jni): every one must leave the JVM alive, every native must answer without
 * an exception and with the defaults once destroyed, and the native heap must not
 * grow.
 *
 * <pre>
 *   Mutants [--count N] [--seed S] [--index I] [--leak-bound BYTES]
 * </pre>
 *
 * Mutant i of seed S is always the same bytes: `--index I` runs that one alone. The
 * mutant being run is in the file "current" of the run's folder, and its bytes in
 * "mutant", so a JVM that dies leaves both behind.
 */
public final class Mutants {
  private Mutants() {}

  public static void main(String[] args) throws Exception {
    long count = 300, seed = 1, only = -1, leakBound = 256 << 10;
    for (int i = 0; i + 1 < args.length; i += 2) {
      long value = Long.decode(args[i + 1]);
      switch (args[i]) {
        case "--count": count = value; break;
        case "--seed": seed = value; break;
        case "--index": only = value; break;
        case "--leak-bound": leakBound = value; break;
        default: throw new IllegalArgumentException("unknown option " + args[i]);
      }
    }
    Path root = Files.createDirectories(Path.of(System.getProperty("quor.test.work")));
    Path work = Files.createTempDirectory(root, "mutants-");
    List<Path> seeds = SeedFiles.make(work);
    List<Layout> layouts = new ArrayList<>();
    for (Path file : seeds) layouts.add(Layout.of(Files.readAllBytes(file)));
    Api api = Api.discover();
    System.out.println("entry points:\n" + api);

    Exerciser exerciser = new Exerciser(api, work.resolve("debug.elf"));
    // The real files first: they warm up every path, and must pass themselves.
    for (Path file : seeds) report(exerciser.run(file.toString()), file.toString());
    boolean probe = System.getProperty("quor.jni.probe") != null;
    long before = 0;

    Path mutant = work.resolve("mutant");
    Path current = work.resolve("current");
    long first = only >= 0 ? only : 0, end = only >= 0 ? only + 1 : count;
    // The JIT compilers' own native memory settles in the first part of the run: the
    // heap is measured from there.
    long warm = first + (end - first) / 5;
    for (long index = first; index < end; ++index) {
      if (index == warm && probe) before = NativeMemory.settled();
      int base = (int) (index % layouts.size());
      Mutator.Mutant m = Mutator.mutate(layouts.get(base), seed, index);
      String what = "mutant " + index + " of seed " + seed + ": " + seeds.get(base).getFileName()
          + ", " + m.what;
      Files.writeString(current, what + "\n");
      Files.write(mutant, m.bytes);
      report(exerciser.run(mutant.toString()), what);
    }

    long growth = probe ? NativeMemory.growthSince(before, leakBound) : 0;
    System.out.printf("%d mutants of %d files, %d calls; native heap %+d bytes%n", end - first,
        seeds.size(), exerciser.calls(), growth);
    System.out.print("accepted:\n" + exerciser.summary());
    boolean failed = !exerciser.faults().isEmpty();
    if (growth > leakBound) {
      System.out.println(
          "FAIL: the native heap grew by " + growth + " bytes (bound " + leakBound + ")");
      failed = true;
    }
    if (failed) {
      System.out.println("FAIL: " + exerciser.faults().size() + " faults");
      System.exit(1);
    }
    System.out.println("OK");
    deleteTree(work);
  }

  static void deleteTree(Path folder) throws java.io.IOException {
    try (java.util.stream.Stream<Path> all = Files.walk(folder)) {
      for (Path p : (Iterable<Path>) all.sorted(java.util.Comparator.reverseOrder())::iterator) {
        Files.delete(p);
      }
    }
  }

  private static void report(List<String> faults, String what) {
    for (String fault : faults) System.out.println("FAULT in " + what + ": " + fault);
  }
}
