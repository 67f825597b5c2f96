package quor.bench;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/**
 * The first load of the bridge in a fresh JVM, from the all-in-one jar (its natives
 * already in the cache, as on every start but the first) beside the same natives in a
 * distribution's {@code os/} folder, the floor: {@code bin/quor-bench load [RUNS]}.
 * Each run is a JVM of its own that times {@code Loader.load()} (see {@link Child});
 * the two kinds take turns, and each figure is the median of RUNS (11). Also the
 * whole JVM's time, from its start to its end, as the parent sees it.
 */
final class FirstLoadBench {
  private FirstLoadBench() {}

  /** A fresh JVM's main: prints the nanoseconds of the first Loader.load(). */
  static final class Child {
    private Child() {}

    public static void main(String[] args) {
      long start = System.nanoTime();
      quor.Loader.load();
      System.out.println(System.nanoTime() - start);
    }
  }

  private record Timing(long loadNanos, long jvmNanos) {}

  static void run(int runs) throws IOException, InterruptedException {
    Path bridge = Path.of(System.getProperty("quor.jni.path"));
    Path work = Files.createTempDirectory("quor-first-load-bench-");
    try {
      Path lib = Files.createDirectories(work.resolve("distribution").resolve("lib"));
      Files.copy(Path.of(System.getProperty("quor.bench.jar")), lib.resolve("quor.jar"));
      Path os = Files.createDirectories(
          work.resolve("distribution").resolve("os").resolve("linux_x86_64"));
      for (Path file : List.of(bridge, bridge.resolveSibling("libQUOR.so"))) {
        Files.copy(file, os.resolve(file.getFileName()));
      }
      List<String> fromOs = command(lib.resolve("quor.jar"), work);
      List<String> fromJar = command(Path.of(System.getProperty("quor.bench.natives.jar")), work);
      time(fromJar); // extracts to the cache
      time(fromOs);
      List<Timing> osRuns = new ArrayList<>();
      List<Timing> jarRuns = new ArrayList<>();
      for (int i = 0; i < runs; i++) {
        osRuns.add(time(fromOs));
        jarRuns.add(time(fromJar));
      }
      double osLoad = median(osRuns, Timing::loadNanos);
      double jarLoad = median(jarRuns, Timing::loadNanos);
      double osJvm = median(osRuns, Timing::jvmNanos);
      double jarJvm = median(jarRuns, Timing::jvmNanos);
      System.out.printf("first Loader.load() in a fresh JVM, median of %d runs each:%n", runs);
      System.out.printf("  from os/ (the floor): %.1f ms%n", osLoad / 1e6);
      System.out.printf("  from the jar, cached: %.1f ms%n", jarLoad / 1e6);
      System.out.printf(
          "  difference: %.1f ms (%.2fx the floor)%n", (jarLoad - osLoad) / 1e6, jarLoad / osLoad);
      System.out.printf("the whole JVM, start to end: %.1f ms from os/, %.1f ms from the jar,"
              + " difference %.1f ms%n",
          osJvm / 1e6, jarJvm / 1e6, (jarJvm - osJvm) / 1e6);
    } finally {
      try (Stream<Path> all = Files.walk(work)) {
        for (Path path : all.sorted(Comparator.reverseOrder()).toList()) {
          Files.deleteIfExists(path);
        }
      }
    }
  }

  /** A JVM that loads the bridge through {@code quorJar}, its cache in {@code work}. */
  private static List<String> command(Path quorJar, Path work) throws IOException {
    String benchJar =
        Path.of(FirstLoadBench.class.getProtectionDomain().getCodeSource().getLocation().getPath())
            .toString();
    return List.of(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
        "-Djava.library.path=", "-Dquor.jni.cache=" + work.resolve("cache"), "-cp",
        benchJar + java.io.File.pathSeparator + quorJar, Child.class.getName());
  }

  private static Timing time(List<String> command) throws IOException, InterruptedException {
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    builder.environment().remove("LD_LIBRARY_PATH");
    long start = System.nanoTime();
    Process process = builder.start();
    String out = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    if (!process.waitFor(120, TimeUnit.SECONDS) || process.exitValue() != 0) {
      process.destroyForcibly();
      throw new IllegalStateException("the JVM failed: " + out);
    }
    long jvm = System.nanoTime() - start;
    String[] lines = out.trim().split("\n");
    return new Timing(Long.parseLong(lines[lines.length - 1].trim()), jvm);
  }

  private static double median(List<Timing> timings, java.util.function.ToLongFunction<Timing> f) {
    long[] values = timings.stream().mapToLong(f).toArray();
    Arrays.sort(values);
    return values[values.length / 2];
  }
}
