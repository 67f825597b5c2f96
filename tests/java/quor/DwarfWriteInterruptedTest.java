package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.testing.ChildJvm;
import quor.testing.EndlessDwarfWrite;
import quor.testing.Files;
import quor.testing.JniWarnings;

/**
 * A JVM that ends in the middle of a DWARF write, by System.exit or killed, leaves
 * nothing in the target's folder but the target.
 */
class DwarfWriteInterruptedTest {
  private static final long TIMEOUT_SECONDS = 120;

  @ParameterizedTest
  @ValueSource(strings = {"exit", "kill"})
  void aJvmEndingDuringAWriteLeavesNoTemporary(String how) throws Exception {
    Path folder = Files.work("interrupted-write-" + how);
    Path log = folder.resolveSibling("interrupted-write-" + how + ".log");
    List<String> command = ChildJvm.command(List.of(), EndlessDwarfWrite.class,
        folder.toString(), how.equals("exit") ? "exit" : "wait");
    Process p = new ProcessBuilder(command).redirectErrorStream(true)
        .redirectOutput(log.toFile()).start();
    try {
      if (how.equals("kill")) {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(TIMEOUT_SECONDS);
        while (p.isAlive() && !EndlessDwarfWrite.writeInProgress(p.pid(), folder)
            && System.nanoTime() < deadline) {
          TimeUnit.MILLISECONDS.sleep(1);
        }
        assertTrue(p.isAlive(), () -> "the writing JVM ended first:\n" + output(log));
        p.destroyForcibly();
      }
      assertTrue(p.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS), "the writing JVM did not end");
    } finally {
      p.destroyForcibly().waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS);
    }
    if (how.equals("exit")) {
      assertEquals(0, p.exitValue(), () -> output(log));
    }
    assertFalse(JniWarnings.in(output(log)), () -> output(log));
    try (Stream<Path> left = java.nio.file.Files.list(folder)) {
      List<String> names =
          left.map(f -> f.getFileName().toString()).sorted().collect(Collectors.toList());
      assertTrue(names.equals(List.of()) || names.equals(List.of("out.dwarf")), names::toString);
    }
  }

  private static String output(Path log) {
    try {
      return java.nio.file.Files.readString(log);
    } catch (java.io.IOException e) {
      return "(no output: " + e + ")";
    }
  }
}
