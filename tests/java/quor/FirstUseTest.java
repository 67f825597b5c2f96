package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.testing.ChildJvm;
import quor.testing.Files;
import quor.testing.FirstUse;
import quor.testing.JniWarnings;

/**
 * Threads that make the first use of the bridge at the same time, each through a
 * different class, in fresh JVMs (see {@link FirstUse}): every run must finish. Runs
 * as its own ctest (tag fresh-jvm), since it starts many JVMs.
 */
@Tag("fresh-jvm")
class FirstUseTest {
  private static final int RUNS = 20;
  /** A bound for one JVM, beyond its own join timeout, for a JVM that cannot even exit. */
  private static final long RUN_TIMEOUT_SECONDS = 180;

  @ParameterizedTest
  @ValueSource(ints = {2, 3, 4, 5, 6, 7, 8})
  void concurrentFirstUseFinishes(int threads) throws Exception {
    Path dir = Files.work("first-use-" + threads);
    ExecutorService pool = Executors.newFixedThreadPool(4);
    try {
      List<Future<String>> runs = new ArrayList<>();
      for (int run = 0; run < RUNS; run++) {
        final int seed = threads * 1000 + run;
        runs.add(pool.submit(() -> runOnce(threads, seed, dir.resolve("run-" + seed + ".log"))));
      }
      for (Future<String> run : runs) {
        String problem = run.get();
        assertEquals("", problem, problem);
      }
    } finally {
      pool.shutdownNow();
    }
  }

  /** Empty when the JVM finished cleanly; else what went wrong, with its output. */
  private static String runOnce(int threads, int seed, Path log) throws Exception {
    List<String> command = ChildJvm.command(List.of("-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC"),
        FirstUse.class, Integer.toString(threads), Integer.toString(seed));
    Process p = new ProcessBuilder(command).redirectErrorStream(true)
        .redirectOutput(log.toFile()).start();
    boolean exited = p.waitFor(RUN_TIMEOUT_SECONDS, TimeUnit.SECONDS);
    if (!exited) {
      p.destroyForcibly().waitFor(RUN_TIMEOUT_SECONDS, TimeUnit.SECONDS);
    }
    String output = java.nio.file.Files.readString(log);
    String what = !exited ? "did not exit within " + RUN_TIMEOUT_SECONDS + " s"
        : p.exitValue() != 0 ? "exited with " + p.exitValue()
        : JniWarnings.in(output) ? "reported JNI misuse" : "";
    return what.isEmpty() ? "" : "seed " + seed + ": the JVM " + what + ":\n" + output;
  }
}
