package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import quor.testing.Files;

/** Outside Ghidra (no ghidra.util.Msg), the records reach the JDK's System.Logger "quor". */
@Tag("fresh-jvm")
class LoggingWithoutMsgTest {
  @Test
  void aParseOfAMissingFileIsAnErrorOfTheLoggerQuorNamingTheFile() throws Exception {
    Path missing = Files.work("without-msg").resolve("no such file");
    Path out = java.nio.file.Files.createTempFile(Files.work("without-msg"), "out", ".txt");
    String classpath = String.join(java.io.File.pathSeparator, System.getProperty("quor.test.jar"),
        SystemLoggerJar.path());
    Process process = new ProcessBuilder(System.getProperty("quor.test.java"), "-Xcheck:jni",
        "-Dquor.jni.path=" + System.getProperty("quor.jni.path"), "-cp", classpath,
        "quor.testing.SystemLoggerRecords", missing.toString())
                          .redirectOutput(out.toFile())
                          .redirectErrorStream(true)
                          .start();
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the JVM did not end");
    String output = java.nio.file.Files.readString(out);
    assertEquals(0, process.exitValue(), output);
    List<String> lines = output.lines().toList();
    assertEquals("no Msg", lines.get(0), output);
    assertTrue(
        lines.contains("SEVERE|'" + missing + "': ELF: cannot open the file: no such file"), output);
    assertTrue(!output.contains("WARNING in native method"), output);
  }

  /** The tests' own classes, where SystemLoggerRecords is. */
  static final class SystemLoggerJar {
    static String path() throws Exception {
      return Path.of(quor.testing.SystemLoggerRecords.class.getProtectionDomain()
                         .getCodeSource().getLocation().toURI())
          .toString();
    }
  }
}
