package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;
import static quor.testing.FreshJvm.assertParsedElf;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Set;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;
import quor.testing.Accounts;
import quor.testing.Files;
import quor.testing.FreshJvm;

/**
 * The loader's jar-resource path, each case in a JVM of its own (FreshJvm): a jar with
 * the natives inside, no quor.jni.path, an empty java.library.path. Runs as its own
 * ctest (tag fresh-jvm).
 */
@Tag("fresh-jvm")
class LoaderTest {
  static final Loader.Platform PLATFORM = Loader.Platform.current();
  static final String BRIDGE = PLATFORM.bridgeFile();
  /** What a version folder holds once the natives are in it. */
  static final Set<String> VERSION_FOLDER = Set.of(BRIDGE, "libQUOR.so", ".lock");

  static FreshJvm.Run inspect(Path cache) throws IOException, InterruptedException {
    return new FreshJvm().cache(cache).run();
  }

  /** A folder name of this test JVM's own, not made yet, with no link above it. */
  static Path fresh(String name) throws IOException {
    return Files.work("loader").toRealPath().resolve(name);
  }

  /** A folder of this test JVM's own, by its real path (as the loader reports it). */
  static Path work(String name) throws IOException { return Files.work(name).toRealPath(); }

  /** The one version-and-hash folder under the cache root. */
  static Path extracted(Path cache) throws IOException {
    List<Path> all = list(cache);
    assertEquals(1, all.size(), all.toString());
    return all.get(0);
  }

  static List<Path> list(Path folder) throws IOException {
    try (Stream<Path> entries = java.nio.file.Files.list(folder)) {
      return entries.sorted().collect(Collectors.toList());
    }
  }

  static Set<String> names(Path folder) throws IOException {
    return list(folder).stream().map(p -> p.getFileName().toString()).collect(Collectors.toSet());
  }

  static Object fileKey(Path file) throws IOException {
    return java.nio.file.Files.readAttributes(file, BasicFileAttributes.class).fileKey();
  }

  static void chmod(Path path, String mode) throws IOException {
    java.nio.file.Files.setPosixFilePermissions(path, PosixFilePermissions.fromString(mode));
  }

  /** The lines of standard error that report the cache: exactly one, holding {@code why}. */
  static void assertReportedOnce(FreshJvm.Run run, String why) {
    List<String> reports = run.err()
                               .lines()
                               .filter(l -> l.contains("quor: the cache cannot be used"))
                               .collect(Collectors.toList());
    assertEquals(1, reports.size(), run.err());
    assertTrue(reports.get(0).contains(why), reports.get(0));
  }

  @Test
  void extractsOncePrivatelyAndASecondJvmReusesTheCache() throws Exception {
    Path cache = fresh("cache");
    FreshJvm.Run first = inspect(cache);
    assertParsedElf(first);
    assertFalse(first.err().contains("cannot be used"), first.err());
    Path folder = extracted(cache);
    assertTrue(folder.getFileName().toString().matches("\\d+\\.\\d+\\.\\d+-[0-9a-f]{16}"),
        folder.toString());
    for (Path dir : List.of(cache, folder)) {
      assertEquals("rwx------",
          PosixFilePermissions.toString(java.nio.file.Files.getPosixFilePermissions(dir)));
    }
    Object bridge = fileKey(folder.resolve(BRIDGE));
    Object quor = fileKey(folder.resolve("libQUOR.so"));

    assertParsedElf(inspect(cache));
    assertEquals(bridge, fileKey(folder.resolve(BRIDGE)), "the bridge was written again");
    assertEquals(quor, fileKey(folder.resolve("libQUOR.so")), "libQUOR.so was written again");
    assertEquals(VERSION_FOLDER, names(folder), "temporary files were left behind");
  }

  @Test
  void aCachedFileWhoseHashDiffersIsReplaced() throws Exception {
    Path cache = fresh("tampered");
    assertParsedElf(inspect(cache));
    Path quor = extracted(cache).resolve("libQUOR.so");
    byte[] original = java.nio.file.Files.readAllBytes(quor);
    java.nio.file.Files.write(quor, "not a library".getBytes(StandardCharsets.US_ASCII));

    assertParsedElf(inspect(cache));
    assertArrayEquals(original, java.nio.file.Files.readAllBytes(quor));
  }

  @Test
  void aCacheThatCannotBeMadeFallsBackToATemporaryFolder() throws Exception {
    Path file = fresh("a-file");
    java.nio.file.Files.write(file, new byte[] {1});
    FreshJvm.Run run = inspect(file.resolve("cache"));
    assertParsedElf(run);
    assertReportedOnce(run, file.toString());
  }

  @Test
  void aCacheFolderWithoutWritePermissionFallsBackToATemporaryFolder() throws Exception {
    Path cache = fresh("read-only");
    java.nio.file.Files.createDirectories(cache);
    chmod(cache, "r-x------");
    // Permission bits do not stop root.
    assumeFalse(java.nio.file.Files.isWritable(cache), "the folder stays writable for this user");
    assertParsedElf(inspect(cache));
    assertEquals(List.of(), list(cache));
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void aCacheWritableByOthersIsRefusedReportedOnceAndNotWrittenTo(boolean msg) throws Exception {
    Path cache = fresh("shared-" + msg);
    java.nio.file.Files.createDirectories(cache);
    chmod(cache, "rwxrwxrwx");
    FreshJvm jvm = new FreshJvm().cache(cache);
    FreshJvm.Run run = (msg ? jvm : jvm.withoutMsg()).run();
    assertParsedElf(run);
    assertEquals(List.of(), list(cache), "the refused cache was written to");
    // Ghidra's Msg when it is there, the JDK's logging otherwise.
    assertReportedOnce(run, cache + " is writable by others (mode 0777)");
    assertTrue(
        run.err().contains(msg ? "WARN: quor: the cache" : "WARNING: quor: the cache"), run.err());
  }

  /**
   * The folder holding the cache, by its mode and owner (the user, or uid 1): whether
   * the cache under it is used. Others can replace what a folder writable by them
   * holds, or one of theirs; in a sticky folder, only their own entries.
   */
  @ParameterizedTest
  @CsvSource({"rwxr-xr-x, user, used", "rwxrwxrwx, user, refused", "rwxrwxr-x, user, refused",
      "rwxr-xr-x, uid 1, refused", "sticky rwxrwxrwx, user, used"})
  void
  aCacheIsUsedOnlyWhenNoOneElseCanChangeTheFoldersAboveIt(String mode, String owner, String outcome)
      throws Exception {
    Path holder = work(("loader/holder " + mode + " " + owner).replace(' ', '-'));
    Path cache = holder.resolve("a").resolve("cache");
    java.nio.file.Files.createDirectories(cache);
    chmod(cache.getParent(), "rwx------");
    chmod(cache, "rwx------");
    if (owner.equals("uid 1")) {
      assumeTrue(Accounts.uidOf(holder) == 0, "only root can give a folder away");
      Accounts.chown(holder, 1, 1);
    }
    String permissions = mode.replace("sticky ", "");
    chmod(holder, permissions);
    if (mode.startsWith("sticky")) {
      java.nio.file.Files.setAttribute(holder, "unix:mode", 01000 | modeBits(permissions));
    }
    FreshJvm.Run run = inspect(cache);
    assertParsedElf(run);
    if (outcome.equals("used")) {
      assertFalse(run.err().contains("cannot be used"), run.err());
      assertEquals(VERSION_FOLDER, names(extracted(cache)));
    } else {
      assertReportedOnce(run, holder.toString());
      assertEquals(List.of(), list(cache), "the refused cache was written to");
    }
  }

  static int modeBits(String permissions) {
    int bits = 0;
    for (char c : permissions.toCharArray()) {
      bits = bits << 1 | (c == '-' ? 0 : 1);
    }
    return bits;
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
    java.nio.file.Files.copy(Path.of(System.getProperty("quor.test.natives.jar")), jar);
    Path bridge = Path.of(System.getProperty("quor.jni.path"));
    for (String name : PLATFORM.files()) {
      java.nio.file.Files.copy(bridge.resolveSibling(name), os.resolve(name));
    }
    Path cache = fresh("distribution-cache");
    assertParsedElf(new FreshJvm().jar(jar.toString()).cache(cache).run());
    assertFalse(java.nio.file.Files.exists(cache), "the jar's natives were extracted");
  }

  @Test
  void aJarForAnotherPlatformGivesAClearError() throws Exception {
    FreshJvm.Run run = new FreshJvm()
                           .jar(System.getProperty("quor.test.foreign.jar"))
                           .cache(fresh("foreign"))
                           .run();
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

  /**
   * A new version removes the version folders no JVM holds, never following a link; a
   * run that extracts nothing removes nothing.
   */
  @Test
  void aNewVersionRemovesTheOtherVersionsNoJvmHolds() throws Exception {
    Path cache = fresh("versions");
    Path outside = work("loader/versions-outside");
    Path outsideFile = java.nio.file.Files.write(outside.resolve("kept"), new byte[] {1});
    Path unheld = folder(cache.resolve("0.0.1-0123456789abcdef"));
    java.nio.file.Files.write(unheld.resolve(BRIDGE), new byte[] {2});
    java.nio.file.Files.createSymbolicLink(unheld.resolve("link"), outsideFile);
    Path held = folder(cache.resolve("0.0.2-0011223344556677"));
    Path unrelated = folder(cache.resolve("not-a-version"));
    Path linked = cache.resolve("0.0.3-fedcba9876543210");
    java.nio.file.Files.createSymbolicLink(linked, outside);

    try (FileChannel lock = FileChannel.open(held.resolve(".lock"), StandardOpenOption.CREATE,
             StandardOpenOption.READ, StandardOpenOption.WRITE)) {
      lock.lock(0, Long.MAX_VALUE, true); // as a JVM using that version does
      assertParsedElf(inspect(cache));
      Path later = folder(cache.resolve("0.0.4-0123456789abcdef"));
      assertParsedElf(inspect(cache));
      assertTrue(java.nio.file.Files.isDirectory(later), "a run that extracted nothing removed");
      java.nio.file.Files.delete(later);
    }
    assertFalse(java.nio.file.Files.exists(unheld), "an unheld version stays");
    assertEquals(Set.of(".lock"), names(held));
    assertTrue(java.nio.file.Files.isDirectory(unrelated));
    assertTrue(java.nio.file.Files.isSymbolicLink(linked));
    assertEquals(Set.of("kept"), names(outside));
    Set<String> left = names(cache);
    assertEquals(4, left.size(), left.toString());
    for (Path folder : list(cache)) {
      if (!Set.of(held, unrelated, linked).contains(folder)) {
        assertEquals(VERSION_FOLDER, names(folder));
      }
    }
  }

  private static Path folder(Path path) throws IOException {
    java.nio.file.Files.createDirectories(path);
    chmod(path, "rwx------");
    return path;
  }

  /**
   * A cache on a file system mounted noexec: the natives are written but do not load,
   * so the temporary folder serves; when it is on one too, the error names both.
   */
  @ParameterizedTest
  @ValueSource(booleans = {false, true})
  void aNoexecCacheGivesWayToTheTemporaryFolder(boolean temporaryNoexecToo) throws Exception {
    Path mount = fresh("noexec-" + temporaryNoexecToo);
    java.nio.file.Files.createDirectories(mount);
    String script = "mount -t tmpfs -o noexec,mode=0700 tmpfs \"$1\" && mkdir \"$1/tmp\""
        + " && shift && exec \"$@\"";
    List<String> namespace = List.of("unshare", "--mount", "--propagation", "private", "sh", "-c",
        script, "sh", mount.toString());
    List<String> probe = new java.util.ArrayList<>(namespace);
    probe.add("true");
    Process process = new ProcessBuilder(probe).redirectErrorStream(true).start();
    String why = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assumeTrue(
        process.waitFor(30, java.util.concurrent.TimeUnit.SECONDS) && process.exitValue() == 0,
        "cannot mount a file system in a namespace of its own: " + why);

    FreshJvm jvm = new FreshJvm().cache(mount.resolve("cache")).under(namespace);
    mount = mount.toRealPath();
    if (temporaryNoexecToo) {
      jvm.property("java.io.tmpdir", mount.resolve("tmp").toString());
    }
    FreshJvm.Run run = jvm.run();
    if (!temporaryNoexecToo) {
      assertParsedElf(run);
      assertReportedOnce(run, " do not load: " + mount + "/cache/");
      return;
    }
    assertEquals(1, run.status(), run.out());
    String error = run.err();
    assertTrue(error.startsWith("quor: cannot load the native bridge: quor: cannot load the natives"
                   + " of linux-x86_64 from any place: the cache cannot be used: the natives in "
                   + mount + "/cache/"),
        error);
    String temporary = "; a temporary folder cannot be used: the natives in " + mount + "/tmp/";
    assertTrue(error.contains(temporary + "quor-jni-"), error);
  }
}
