package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;

/**
 * The loader's jar-resource path, each case in a JVM of its own: a jar with the
 * natives inside, no quor.jni.path, an empty java.library.path. Runs as its own ctest
 * (tag fresh-jvm).
 */
@Tag("fresh-jvm")
class LoaderTest {
  record Run(int status, String out, String err) {}

  static final Loader.Platform PLATFORM = Loader.Platform.current();
  static final String BRIDGE = PLATFORM.bridgeFile();

  /** Runs the inspector's `info /bin/ls` from {@code jar} with {@code cache} as the cache. */
  static Run inspect(String jar, String cache) throws IOException, InterruptedException {
    Path out = java.nio.file.Files.createTempFile(Files.work("loader"), "out", ".txt");
    Path err = java.nio.file.Files.createTempFile(Files.work("loader"), "err", ".txt");
    List<String> command =
        new ArrayList<>(List.of(System.getProperty("quor.test.java"), "-Xcheck:jni",
            "-Djava.library.path=", "-Dquor.jni.cache=" + cache, "-Dghidra.msg.print=warn", "-cp",
            String.join(java.io.File.pathSeparator, System.getProperty("quor.test.cli.jar"), jar,
                System.getProperty("quor.test.stub.jar")),
            "quor.cli.Main", "info", "/bin/ls"));
    ProcessBuilder builder =
        new ProcessBuilder(command).redirectOutput(out.toFile()).redirectError(err.toFile());
    builder.environment().remove("LD_LIBRARY_PATH");
    Process process = builder.start();
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the JVM did not end");
    Run run = new Run(process.exitValue(), java.nio.file.Files.readString(out),
        java.nio.file.Files.readString(err));
    assertFalse(run.err().contains("WARNING in native method"), run.err());
    return run;
  }

  static String nativesJar() { return System.getProperty("quor.test.natives.jar"); }

  /** A folder name of this test JVM's own, not made yet. */
  static Path fresh(String name) throws IOException { return Files.work("loader").resolve(name); }

  /** The one version-and-hash folder under the cache root. */
  static Path extracted(Path cache) throws IOException {
    try (Stream<Path> folders = java.nio.file.Files.list(cache)) {
      List<Path> all = folders.collect(Collectors.toList());
      assertEquals(1, all.size(), all.toString());
      return all.get(0);
    }
  }

  static Object fileKey(Path file) throws IOException {
    return java.nio.file.Files.readAttributes(file, BasicFileAttributes.class).fileKey();
  }

  static void assertParsedElf(Run run) {
    assertEquals(0, run.status(), run.err());
    assertTrue(run.out().startsWith("/bin/ls:\n  format: ELF\n"), run.out());
  }

  @Test
  void extractsOncePrivatelyAndASecondJvmReusesTheCache() throws Exception {
    Path cache = fresh("cache");
    assertParsedElf(inspect(nativesJar(), cache.toString()));
    Path folder = extracted(cache);
    assertTrue(folder.getFileName().toString().matches("\\d+\\.\\d+\\.\\d+-[0-9a-f]{16}"),
        folder.toString());
    for (Path dir : List.of(cache, folder)) {
      assertEquals("rwx------",
          PosixFilePermissions.toString(java.nio.file.Files.getPosixFilePermissions(dir)));
    }
    Object bridge = fileKey(folder.resolve(BRIDGE));
    Object quor = fileKey(folder.resolve("libQUOR.so"));

    assertParsedElf(inspect(nativesJar(), cache.toString()));
    assertEquals(bridge, fileKey(folder.resolve(BRIDGE)), "the bridge was written again");
    assertEquals(quor, fileKey(folder.resolve("libQUOR.so")), "libQUOR.so was written again");
    try (Stream<Path> files = java.nio.file.Files.list(folder)) {
      assertEquals(2, files.count(), "temporary files were left behind");
    }
  }

  @Test
  void aCachedFileWhoseHashDiffersIsReplaced() throws Exception {
    Path cache = fresh("tampered");
    assertParsedElf(inspect(nativesJar(), cache.toString()));
    Path quor = extracted(cache).resolve("libQUOR.so");
    byte[] original = java.nio.file.Files.readAllBytes(quor);
    java.nio.file.Files.write(quor, "not a library".getBytes(StandardCharsets.US_ASCII));

    assertParsedElf(inspect(nativesJar(), cache.toString()));
    assertArrayEquals(original, java.nio.file.Files.readAllBytes(quor));
  }

  @Test
  void aCacheThatCannotBeMadeFallsBackToATemporaryFolder() throws Exception {
    Path file = Files.work("loader").resolve("a-file");
    java.nio.file.Files.write(file, new byte[] {1});
    assertParsedElf(inspect(nativesJar(), file.resolve("cache").toString()));
  }

  @Test
  void aCacheFolderWithoutWritePermissionFallsBackToATemporaryFolder() throws Exception {
    Path cache = fresh("read-only");
    java.nio.file.Files.createDirectories(cache);
    java.nio.file.Files.setPosixFilePermissions(
        cache, PosixFilePermissions.fromString("r-x------"));
    // Permission bits do not stop root.
    assumeFalse(java.nio.file.Files.isWritable(cache), "the folder stays writable for this user");
    assertParsedElf(inspect(nativesJar(), cache.toString()));
    try (Stream<Path> files = java.nio.file.Files.list(cache)) {
      assertEquals(0, files.count());
    }
  }

  @Test
  void aCacheWritableByOthersIsRefusedAndNotWrittenTo() throws Exception {
    Path cache = fresh("shared");
    java.nio.file.Files.createDirectories(cache);
    java.nio.file.Files.setPosixFilePermissions(
        cache, PosixFilePermissions.fromString("rwxrwxrwx"));
    assertParsedElf(inspect(nativesJar(), cache.toString()));
    try (Stream<Path> files = java.nio.file.Files.list(cache)) {
      assertEquals(0, files.count(), "the refused cache was written to");
    }
  }

  /**
   * A distribution laid out as Ghidra does: the jar in lib/, the natives in
   * os/<platform>/. They are loaded from there, before the jar's own resources: nothing
   * is extracted.
   */
  @Test
  void theDistributionsOsFolderComesBeforeTheJarsResources() throws Exception {
    Path root = fresh("distribution");
    Path lib = java.nio.file.Files.createDirectories(root.resolve("lib"));
    Path os =
        java.nio.file.Files.createDirectories(root.resolve("os").resolve(PLATFORM.ghidraFolder()));
    Path jar = lib.resolve("quor.jar");
    java.nio.file.Files.copy(Path.of(nativesJar()), jar);
    Path bridge = Path.of(System.getProperty("quor.jni.path"));
    for (String name : PLATFORM.files()) {
      java.nio.file.Files.copy(bridge.resolveSibling(name), os.resolve(name));
    }
    Path cache = fresh("distribution-cache");
    assertParsedElf(inspect(jar.toString(), cache.toString()));
    assertFalse(java.nio.file.Files.exists(cache), "the jar's natives were extracted");
  }

  @Test
  void aJarForAnotherPlatformGivesAClearError() throws Exception {
    Run run = inspect(System.getProperty("quor.test.foreign.jar"), fresh("foreign").toString());
    assertEquals(1, run.status(), run.out());
    assertTrue(run.err().startsWith("quor: cannot load the native bridge: quor: no native bridge"
                   + " for " + PLATFORM.id() + ": looked for " + BRIDGE + " in -Dquor.jni.path"
                   + " (unset), in java.library.path (empty), in the distribution folder "
                   + Path.of(System.getProperty("quor.test.foreign.jar"))
                         .getParent()
                         .resolveSibling("os")
                         .resolve(PLATFORM.ghidraFolder())
                   + " and for the resource quor/native/" + PLATFORM.id() + "/" + BRIDGE + " in "),
        run.err());
  }
}
