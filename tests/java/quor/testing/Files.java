package quor.testing;

import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Comparator;
import java.util.stream.Stream;

/** Files the tests read. */
public final class Files {
  private Files() {}

  /** A dynamically linked executable of the system, with relocations. */
  public static String systemElf() {
    return "/bin/ls";
  }

  /** The JVM's own library: large, with many relocations. */
  public static String libjvm() {
    return Paths.get(System.getProperty("java.home"), "lib", "server", "libjvm.so").toString();
  }

  private static Path jvmWork;

  /**
   * A folder of this JVM's own, created on first use and removed when the JVM ends.
   * ctest runs several test JVMs side by side (with and without QUOR_JNI_DEBUG): a
   * folder shared between them would let one rewrite a file while the other reads it.
   */
  public static Path work(String name) throws IOException {
    Path dir = jvmWork().resolve(name);
    java.nio.file.Files.createDirectories(dir);
    return dir;
  }

  /**
   * {@link #work}, which every user can reach and read (each folder above it made so):
   * for processes a test runs as other users.
   */
  public static Path workOpenToAll(String name) throws IOException {
    Path dir = work(name);
    Path top = jvmWork().getParent();
    for (Path p = dir; !p.equals(top); p = p.getParent()) {
      java.nio.file.Files.setPosixFilePermissions(
          p, java.nio.file.attribute.PosixFilePermissions.fromString("rwxr-xr-x"));
    }
    return dir;
  }

  private static void removeAll(Path dir) {
    try (Stream<Path> walk = java.nio.file.Files.walk(dir)) {
      walk.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
    } catch (IOException e) {
      // left for the next clean of the build folder
    }
  }

  private static synchronized Path jvmWork() throws IOException {
    if (jvmWork == null) {
      Path root = Paths.get(System.getProperty("quor.test.work"));
      java.nio.file.Files.createDirectories(root);
      Path dir = java.nio.file.Files.createTempDirectory(root, "jvm-");
      Runtime.getRuntime().addShutdownHook(new Thread(() -> removeAll(dir)));
      jvmWork = dir;
    }
    return jvmWork;
  }
}
