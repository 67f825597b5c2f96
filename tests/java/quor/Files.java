package quor;

import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;

/** Files the tests read. */
final class Files {
  private Files() {}

  /** A dynamically linked executable of the system, with relocations. */
  static String systemElf() {
    return "/bin/ls";
  }

  /** The JVM's own library: large, with many relocations. */
  static String libjvm() {
    return Paths.get(System.getProperty("java.home"), "lib", "server", "libjvm.so").toString();
  }

  /** A folder of this test run's own, created on first use. */
  static Path work(String name) throws IOException {
    Path dir = Paths.get(System.getProperty("quor.test.work"), name);
    java.nio.file.Files.createDirectories(dir);
    return dir;
  }
}
