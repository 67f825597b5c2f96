package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static quor.LoaderTest.BRIDGE;
import static quor.LoaderTest.VERSION_FOLDER;
import static quor.LoaderTest.assertReportedOnce;
import static quor.LoaderTest.names;
import static quor.testing.FreshJvm.assertParsedElf;

import java.io.IOException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.testing.Accounts;
import quor.testing.Files;
import quor.testing.FreshJvm;

/**
 * The loader's jar-resource path in JVMs run as other users (Accounts): an account
 * without a passwd entry, and another local user who swaps folders while the user's
 * JVMs load the bridge. Skipped unless the tests run as root.
 */
@Tag("fresh-jvm")
class LoaderUsersTest {
  /** Fresh JVMs of the user while the other user swaps folders, and how many at once. */
  static final int RACING_JVMS = 16;
  static final int AT_ONCE = 4;

  /** What a JVM of another user must read. */
  static List<String> needed() {
    return List.of(System.getProperty("quor.test.java"), System.getProperty("quor.test.cli.jar"),
        System.getProperty("quor.test.natives.jar"), System.getProperty("quor.test.stub.jar"),
        Files.systemElf());
  }

  /** {@code path} made as a folder of {@code uid} and {@code gid} with {@code mode}. */
  static Path folder(Path path, int uid, int gid, String mode) throws IOException {
    java.nio.file.Files.createDirectories(path);
    Accounts.chown(path, uid, gid);
    java.nio.file.Files.setPosixFilePermissions(path, PosixFilePermissions.fromString(mode));
    return path;
  }

  /** A folder like /tmp: root's, writable by all, sticky. */
  static Path sticky(Path path) throws IOException {
    folder(path, 0, 0, "rwxrwxrwx");
    java.nio.file.Files.setAttribute(path, "unix:mode", 01777);
    return path;
  }

  @ParameterizedTest
  @ValueSource(booleans = {true, false})
  void anAccountWithoutAPasswdEntryLoadsTheBridge(boolean xdgCacheHome) throws Exception {
    Accounts.assumeSwitchable();
    int id = Accounts.unused(1)[0];
    Accounts.assumeReadableBy(id, needed());
    Path base = Files.workOpenToAll("no-passwd-entry-" + xdgCacheHome).toRealPath();
    Path home = folder(base.resolve("home"), id, id, "rwx------");
    Path tmp = sticky(base.resolve("tmp"));
    Path xdg = home.resolve("xdg-cache");
    FreshJvm jvm = new FreshJvm()
                       .under(Accounts.as(id, id))
                       .in(home)
                       .property("java.io.tmpdir", tmp.toString())
                       .unsetEnv("XDG_CACHE_HOME");
    if (xdgCacheHome) {
      jvm.env("XDG_CACHE_HOME", xdg.toString());
    }
    FreshJvm.Run run = jvm.run();
    assertParsedElf(run);
    if (xdgCacheHome) {
      assertFalse(run.err().contains("cannot be used"), run.err());
      Path folder = LoaderTest.extracted(xdg);
      assertEquals(VERSION_FOLDER, names(folder));
      assertEquals(id, Accounts.uidOf(folder));
    } else {
      // The home folder is "?": no cache under a relative path, the temporary folder.
      assertReportedOnce(run, "the home folder (?) is not an absolute path");
      assertEquals(List.of(), LoaderTest.list(home), "something was made in the working folder");
      for (String left : names(tmp)) {
        assertFalse(left.startsWith("quor-jni"), left + " was left in the temporary folder");
      }
    }
  }

  /**
   * A cache reached through a folder of root's inside a sticky folder (a clone that
   * root made under /tmp): no one else can rename or remove root's entry there, so the
   * cache is used.
   */
  @Test
  void aCacheBelowRootsFolderInAStickyFolderIsUsed() throws Exception {
    Accounts.assumeSwitchable();
    int id = Accounts.unused(1)[0];
    Accounts.assumeReadableBy(id, needed());
    Path base = Files.workOpenToAll("below-roots-folder").toRealPath();
    Path tmp = sticky(base.resolve("tmp"));
    Path roots = folder(tmp.resolve("roots"), 0, 0, "rwxr-xr-x");
    Path mine = folder(roots.resolve("mine"), id, id, "rwx------");
    FreshJvm.Run run = jvmOf(id, id, mine, tmp).cache(mine.resolve("cache")).run();
    assertParsedElf(run);
    assertFalse(run.err().contains("cannot be used"), run.err());
    assertEquals(id, Accounts.uidOf(LoaderTest.extracted(mine.resolve("cache"))));
  }

  /**
   * Another user plants a link in a sticky folder, pointing at a folder of the user's,
   * and the user is given it as quor.jni.cache: the link is not followed, the cache is
   * refused (the temporary folder serves) and the user's folder keeps all it holds.
   */
  @Test
  void anotherUsersLinkGivenAsTheCacheIsNotFollowed() throws Exception {
    Accounts.assumeSwitchable();
    int[] ids = Accounts.unused(2);
    int user = ids[0];
    int other = ids[1];
    Accounts.assumeReadableBy(user, needed());
    Path base = Files.workOpenToAll("planted-cache-link").toRealPath();
    Path tmp = sticky(base.resolve("tmp"));
    Path home = folder(base.resolve("home"), user, user, "rwx------");
    Path work = folder(home.resolve("work"), user, user, "rwx------");
    Path build = folder(work.resolve("build-0123456789abcdef"), user, user, "rwx------");
    Path report = java.nio.file.Files.write(build.resolve("report.txt"), new byte[] {1});
    Accounts.chown(report, user, user);
    Path link = java.nio.file.Files.createSymbolicLink(tmp.resolve("vcache"), work);
    Accounts.chown(link, other, other);

    FreshJvm.Run run = jvmOf(user, user, home, tmp).cache(link).run();
    assertParsedElf(run);
    assertReportedOnce(run,
        tmp + " is writable by others (mode 1777) and its entry on the path"
            + " is neither this user's nor root's");
    assertEquals(Set.of("build-0123456789abcdef"), names(work));
    assertEquals(Set.of("report.txt"), names(build));
  }

  /**
   * The user's cache lies in a folder that the user's group can write; another member of
   * the group swaps the cache folder with one of their own, holding their library under
   * the same names, as fast as renameat2 allows, while fresh JVMs of the user load the
   * bridge. The cache is refused, and the other user's library never loads.
   */
  @Test
  void anotherUserSwappingFoldersNeverGetsTheirLibraryLoaded() throws Exception {
    Accounts.assumeSwitchable();
    int[] ids = Accounts.unused(3);
    // The user has a passwd entry where the machine has a nobody.
    int user = Accounts.uidOrElse("nobody", ids[2]);
    int other = ids[0];
    int group = ids[1];
    Accounts.assumeReadableBy(user, needed());
    Path base = Files.workOpenToAll("two-users").toRealPath();
    Path tmp = sticky(base.resolve("tmp"));

    // The folder name of this jar's natives, from a cache of the user's own.
    Path own = folder(base.resolve("own"), user, group, "rwx------");
    assertParsedElf(jvmOf(user, group, base, tmp).cache(own.resolve("cache")).run());
    String version = LoaderTest.extracted(own.resolve("cache")).getFileName().toString();

    Path shared = folder(base.resolve("shared"), 0, group, "rwxrwx---");
    Path cache = folder(shared.resolve("cache"), user, group, "rwx------");
    Path theirs = folder(shared.resolve("theirs"), other, group, "rwxr-xr-x");
    Path versionFolder =
        folder(theirs.resolve("quor-jni").resolve(version), other, group, "rwxr-xr-x");
    folder(theirs.resolve("quor-jni"), other, group, "rwxr-xr-x");
    for (String name : List.of(BRIDGE, "libQUOR.so")) {
      Path library = versionFolder.resolve(name);
      java.nio.file.Files.copy(Paths.get(System.getProperty("quor.test.intruder")), library);
      Accounts.chown(library, other, group);
    }

    List<String> swap = new ArrayList<>(Accounts.as(other, group));
    swap.addAll(List.of(
        System.getProperty("quor.test.exchange"), cache.toString(), theirs.toString(), "600"));
    Path swapOutput = java.nio.file.Files.createTempFile(base, "swap", ".txt");
    ProcessBuilder swapping =
        new ProcessBuilder(swap).redirectErrorStream(true).redirectOutput(swapOutput.toFile());
    swapping.environment().remove("LD_PRELOAD"); // a sanitized JVM's runtime is not for it
    Process swapper = swapping.start();
    List<FreshJvm.Run> runs = new ArrayList<>();
    ExecutorService pool = Executors.newFixedThreadPool(AT_ONCE);
    try {
      List<Future<FreshJvm.Run>> started = new ArrayList<>();
      for (int i = 0; i < RACING_JVMS; i++) {
        started.add(pool.submit(() -> jvmOf(user, group, base, tmp).cache(cache).run()));
      }
      for (Future<FreshJvm.Run> run : started) {
        runs.add(run.get(300, TimeUnit.SECONDS));
      }
      // Still swapping, or ended by its own time bound.
      assertTrue(swapper.isAlive() || swapper.exitValue() == 0,
          "the other user could not swap: " + java.nio.file.Files.readString(swapOutput));
    } finally {
      pool.shutdownNow();
      swapper.destroyForcibly();
      swapper.waitFor(60, TimeUnit.SECONDS);
    }
    List<String> intruded = runs.stream()
                                .map(FreshJvm.Run::err)
                                .filter(err -> err.contains("intruder loaded"))
                                .collect(Collectors.toList());
    assertEquals(List.of(), intruded,
        "the other user's library loaded in " + intruded.size() + " of " + RACING_JVMS + " JVMs");
    for (FreshJvm.Run run : runs) {
      assertParsedElf(run);
      assertReportedOnce(run, shared + " is writable by others (mode 0770)");
    }
  }

  static FreshJvm jvmOf(int uid, int gid, Path folder, Path tmp) {
    return new FreshJvm()
        .under(Accounts.as(uid, gid))
        .in(folder)
        .property("java.io.tmpdir", tmp.toString());
  }
}
