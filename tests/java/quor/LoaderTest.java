package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;
import static quor.testing.FreshJvm.assertParsedElf;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.BasicFileAttributes;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.Set;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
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
import quor.testing.LoadAndWait;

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
  static final Set<String> VERSION_FOLDER =
      Set.of(BRIDGE, "libQUOR.so", VersionLock.LOCK, VersionLock.MARK, CheckedCopies.RECORD);

  static FreshJvm.Run inspect(Path cache) throws IOException, InterruptedException {
    return new FreshJvm().cache(cache).run();
  }

  /** A folder name of this test JVM's own, not made yet, with no link above it. */
  static Path fresh(String name) throws IOException {
    return Files.work("loader").toRealPath().resolve(name);
  }

  /** A folder of this test JVM's own, by its real path (as the loader reports it). */
  static Path work(String name) throws IOException { return Files.work(name).toRealPath(); }

  /** The one version-and-hash folder under the loader's folder in {@code cache}. */
  static Path extracted(Path cache) throws IOException {
    List<Path> all = list(cache.resolve("quor-jni"));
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
    for (Path dir : List.of(cache, cache.resolve("quor-jni"), folder)) {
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

  /** Whether a JVM that loads from {@code cache} hashes anything (loads a message digest). */
  static boolean hashes(Path cache) throws IOException, InterruptedException {
    Path log = java.nio.file.Files.createTempFile(Files.work("fresh-jvm"), "classes", ".txt");
    assertParsedElf(new FreshJvm().cache(cache).option("-Xlog:class+load:file=" + log).run());
    return java.nio.file.Files.readString(log).contains(" java.security.MessageDigest ");
  }

  /**
   * A copy checked once is trusted by the record of that check, so a later start
   * reads none of it; a record others could write is not trusted, nor a copy whose file
   * shows a change, even with its size and modification time as they were.
   */
  @Test
  void aCachedCopyIsTrustedByTheRecordOfItsCheckUntilItsFileChanges() throws Exception {
    Path cache = fresh("recorded");
    assertTrue(hashes(cache), "the natives were extracted without a check");
    assertFalse(hashes(cache), "a copy checked before was hashed again");
    Path folder = extracted(cache);
    Path record = folder.resolve(CheckedCopies.RECORD);
    chmod(record, "rw--w--w-");
    assertTrue(hashes(cache), "a record others can write was trusted");
    assertEquals("rw-------",
        PosixFilePermissions.toString(java.nio.file.Files.getPosixFilePermissions(record)));
    assertFalse(hashes(cache));

    Path quor = folder.resolve("libQUOR.so");
    byte[] original = java.nio.file.Files.readAllBytes(quor);
    java.nio.file.attribute.FileTime modified = java.nio.file.Files.getLastModifiedTime(quor);
    byte[] changed = original.clone();
    changed[changed.length / 2] ^= 1;
    java.nio.file.Files.write(quor, changed); // in place: the same file and size
    java.nio.file.Files.setLastModifiedTime(quor, modified);
    assertTrue(hashes(cache), "a copy changed in place was trusted");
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
   * A new version removes the version folders the loader made (marked) that no JVM
   * holds, never following a link; a run that extracts nothing removes nothing.
   */
  @Test
  void aNewVersionRemovesTheOtherVersionsNoJvmHolds() throws Exception {
    Path cache = fresh("versions");
    Path root = cache.resolve("quor-jni");
    Path outside = marked(work("loader/versions-outside"));
    Path outsideFile = java.nio.file.Files.write(outside.resolve("kept"), new byte[] {1});
    Path unheld = marked(folder(root.resolve("0.0.1-0123456789abcdef")));
    java.nio.file.Files.write(unheld.resolve(BRIDGE), new byte[] {2});
    java.nio.file.Files.createSymbolicLink(unheld.resolve("link"), outsideFile);
    Path held = marked(folder(root.resolve("0.0.2-0011223344556677")));
    Path unmarked = folder(root.resolve("build-0123456789abcdef"));
    java.nio.file.Files.write(unmarked.resolve("report.txt"), new byte[] {3});
    Path unrelated = folder(root.resolve("not-a-version"));
    Path linked = root.resolve("0.0.3-fedcba9876543210");
    java.nio.file.Files.createSymbolicLink(linked, outside);

    try (FileChannel lock = FileChannel.open(held.resolve(".lock"), StandardOpenOption.CREATE,
             StandardOpenOption.READ, StandardOpenOption.WRITE)) {
      lock.lock(0, Long.MAX_VALUE, true); // as a JVM using that version does
      assertParsedElf(inspect(cache));
      Path later = marked(folder(root.resolve("0.0.4-0123456789abcdef")));
      assertParsedElf(inspect(cache));
      assertTrue(java.nio.file.Files.isDirectory(later), "a run that extracted nothing removed");
      for (Path file : list(later)) {
        java.nio.file.Files.delete(file);
      }
      java.nio.file.Files.delete(later);
    }
    assertFalse(java.nio.file.Files.exists(unheld), "an unheld version stays");
    assertEquals(Set.of(".lock", VersionLock.MARK), names(held));
    assertEquals(Set.of("report.txt"), names(unmarked));
    assertTrue(java.nio.file.Files.isDirectory(unrelated));
    assertTrue(java.nio.file.Files.isSymbolicLink(linked));
    assertEquals(Set.of("kept", ".lock", VersionLock.MARK), names(outside));
    Set<String> left = names(root);
    assertEquals(5, left.size(), left.toString());
    for (Path folder : list(root)) {
      if (!Set.of(held, unmarked, unrelated, linked).contains(folder)) {
        assertEquals(VERSION_FOLDER, names(folder));
      }
    }
  }

  /**
   * The folder that quor.jni.cache names is the user's own: the loader keeps to a
   * folder of its own in it, and what else it holds stays, look-alikes of version
   * folders included.
   */
  @Test
  void theCacheOptionsFolderKeepsWhatTheUserHasThere() throws Exception {
    Path cache = fresh("users-own");
    Path notes = folder(cache.resolve("notes-fedcba9876543210"));
    java.nio.file.Files.write(notes.resolve("a.txt"), new byte[] {1});
    java.nio.file.Files.write(notes.resolve("b.txt"), new byte[] {2});
    Path app = folder(cache.resolve("myapp-0123456789abcdef"));
    java.nio.file.Files.write(app.resolve("data.db"), new byte[] {3});
    folder(cache.resolve("sub"));
    java.nio.file.Files.write(cache.resolve(".lock"), new byte[0]);

    assertParsedElf(inspect(cache));
    assertEquals(VERSION_FOLDER, names(extracted(cache)));
    assertEquals(
        Set.of("notes-fedcba9876543210", "myapp-0123456789abcdef", "sub", ".lock", "quor-jni"),
        names(cache));
    assertEquals(Set.of("a.txt", "b.txt"), names(notes));
    assertEquals(Set.of("data.db"), names(app));
  }

  /** A JVM that loads the natives from a temporary folder of {@code tmp}: its cache is refused. */
  static FreshJvm forcedToTemporary(Path tmp) throws IOException {
    Path refused = fresh("refused-for-" + tmp.getFileName());
    java.nio.file.Files.createDirectories(refused);
    chmod(refused, "rwxrwxrwx");
    return new FreshJvm().cache(refused).property("java.io.tmpdir", tmp.toString());
  }

  /** Starts {@code jvm} running LoadAndWait; returns once it has loaded the bridge. */
  static Process loadedAndWaiting(FreshJvm jvm) throws Exception {
    Path err = java.nio.file.Files.createTempFile(Files.work("fresh-jvm"), "err", ".txt");
    Process process = jvm.main(LoadAndWait.class).command().redirectError(err.toFile()).start();
    BufferedReader out =
        new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
    String line = CompletableFuture
                      .supplyAsync(() -> {
                        try {
                          return out.readLine();
                        } catch (IOException e) {
                          return null;
                        }
                      })
                      .get(120, TimeUnit.SECONDS);
    assertEquals("loaded", line, java.nio.file.Files.readString(err));
    return process;
  }

  static void kill(Process process) throws InterruptedException {
    process.destroyForcibly(); // SIGKILL: no exit hook runs
    assertTrue(process.waitFor(60, TimeUnit.SECONDS), "a killed JVM did not end");
  }

  static Set<String> temporaries(Path tmp) throws IOException {
    return names(tmp).stream().filter(n -> n.startsWith("quor-jni-")).collect(Collectors.toSet());
  }

  /**
   * JVMs killed while they use a temporary folder leave it behind; the next JVM that
   * extracts to one removes them, but not the folder of a JVM still running, nor a
   * folder of the user's that the loader did not make, nor what a link points to. The
   * JVMs run side by side, so that none of them removes another's.
   */
  @Test
  void theTemporaryFoldersOfKilledJvmsAreRemoved() throws Exception {
    Path tmp = work("loader/killed-tmp");
    chmod(tmp, "rwx------");
    Path own = folder(tmp.resolve("quor-jni-notes"));
    java.nio.file.Files.write(own.resolve("a.txt"), new byte[] {1});
    Path elsewhere = marked(work("loader/killed-elsewhere"));
    Path link = java.nio.file.Files.createSymbolicLink(tmp.resolve("quor-jni-link"), elsewhere);
    if (Accounts.uidOf(tmp) == 0) {
      Accounts.chown(link, 1, 1); // another user's link
    }
    Set<String> before = temporaries(tmp);
    List<Process> started = new java.util.ArrayList<>();
    try {
      for (int i = 0; i < 4; i++) {
        started.add(loadedAndWaiting(forcedToTemporary(tmp)));
      }
      Set<String> used = temporaries(tmp);
      assertEquals(before.size() + 4, used.size(), used.toString());
      for (Process jvm : started.subList(0, 3)) {
        kill(jvm);
      }
      assertEquals(used, temporaries(tmp), "a killed JVM removed its folder");
      assertParsedElf(forcedToTemporary(tmp).run());
      Set<String> after = temporaries(tmp);
      assertEquals(before.size() + 1, after.size(), after.toString());
      assertTrue(used.containsAll(after), after.toString()); // the running JVM's stays
    } finally {
      for (Process jvm : started) {
        kill(jvm);
      }
    }
    assertEquals(Set.of("a.txt"), names(own));
    assertTrue(java.nio.file.Files.isSymbolicLink(link));
    assertEquals(Set.of(VersionLock.MARK, VersionLock.LOCK), names(elsewhere));
  }

  /**
   * A cache on a disk that runs full after the bridge is written: the temporary folder
   * serves, and no half-filled version folder stays for a later JVM to trust.
   */
  @Test
  void aCacheThatRunsOutOfSpaceLeavesNoHalfFilledVersionFolder() throws Exception {
    Path mount = fresh("full");
    java.nio.file.Files.createDirectories(mount);
    Path listing = fresh("full-listing.txt");
    Path bridge = Path.of(System.getProperty("quor.jni.path"));
    long room = java.nio.file.Files.size(bridge) + (1 << 20); // the bridge fits, QUOR does not
    assumeTrue(java.nio.file.Files.size(bridge.resolveSibling("libQUOR.so")) > (2 << 20),
        "libQUOR.so is too small to fill the disk");
    String script = "mount -t tmpfs -o size=" + room + ",mode=0700 tmpfs \"$1\" || exit 99;"
        + " m=\"$1\"; l=\"$2\"; shift 2; \"$@\"; s=$?; (cd \"$m\" && find . | sort) >\"$l\";"
        + " exit $s";
    List<String> namespace = List.of("unshare", "--mount", "--propagation", "private", "sh", "-c",
        script, "sh", mount.toString(), listing.toString());
    List<String> probe = new java.util.ArrayList<>(namespace);
    probe.add("true");
    Process process = new ProcessBuilder(probe).redirectErrorStream(true).start();
    String why = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    assumeTrue(process.waitFor(30, TimeUnit.SECONDS) && process.exitValue() == 0,
        "cannot mount a file system in a namespace of its own: " + why);

    FreshJvm.Run run = new FreshJvm().cache(mount.resolve("cache")).under(namespace).run();
    assertParsedElf(run);
    assertReportedOnce(run, "No space left on device");
    List<String> left = java.nio.file.Files.readAllLines(listing);
    assertEquals(List.of(".", "./cache", "./cache/quor-jni"), left, "left on the full disk");
  }

  /** {@code folder} marked as one the loader made, with its lock file. */
  private static Path marked(Path folder) throws IOException {
    java.nio.file.Files.write(folder.resolve(VersionLock.MARK), new byte[0]);
    java.nio.file.Files.write(folder.resolve(VersionLock.LOCK), new byte[0]);
    return folder;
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
