package quor.testing;

import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * Other local users for the tests that run processes as them: numeric ids that no
 * account has (as in a container, where the JVM's user has no passwd entry), and the
 * {@code setpriv} command that runs a process as one. Only root can switch; elsewhere
 * those tests are skipped with a message.
 */
public final class Accounts {
  private Accounts() {}

  /** Skips the test unless this process can run processes as other users. */
  public static void assumeSwitchable() throws Exception {
    assumeTrue(uidOf(java.nio.file.Files.createTempFile(Files.work("accounts"), "me", "")) == 0,
        "only root can run processes as other users");
    assumeTrue(succeeds(List.of("setpriv", "--version")), "setpriv is not installed");
  }

  /** Skips the test unless user {@code uid} can read each of {@code paths}. */
  public static void assumeReadableBy(int uid, List<String> paths) throws Exception {
    for (String path : paths) {
      List<String> command = new ArrayList<>(as(uid, uid));
      command.addAll(List.of("test", "-r", path));
      assumeTrue(succeeds(command), "uid " + uid + " cannot read " + path
          + " (a folder above the build is closed to other users)");
    }
  }

  /** {@code count} ids that no user and no group has, the same each run. */
  public static int[] unused(int count) throws Exception {
    int[] ids = new int[count];
    int found = 0;
    for (int id = 52000; found < count && id < 53000; id++) {
      if (!succeeds(List.of("getent", "passwd", Integer.toString(id)))
          && !succeeds(List.of("getent", "group", Integer.toString(id)))) {
        ids[found++] = id;
      }
    }
    assumeTrue(found == count, "no free user ids");
    return ids;
  }

  /** The uid of the account {@code name}, or {@code otherwise} when there is none. */
  public static int uidOrElse(String name, int otherwise) throws Exception {
    Process process = new ProcessBuilder("id", "-u", name).redirectErrorStream(true).start();
    String out = new String(process.getInputStream().readAllBytes()).trim();
    boolean found = process.waitFor(30, TimeUnit.SECONDS) && process.exitValue() == 0;
    return found ? Integer.parseInt(out) : otherwise;
  }

  /** The command that runs what follows it as user {@code uid} of group {@code gid} alone. */
  public static List<String> as(int uid, int gid) {
    return List.of("setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--");
  }

  public static int uidOf(Path path) throws IOException {
    return (Integer) java.nio.file.Files.getAttribute(path, "unix:uid", LinkOption.NOFOLLOW_LINKS);
  }

  /** Gives {@code path} (not a link it may be) to {@code uid} and {@code gid}. */
  public static void chown(Path path, int uid, int gid) throws IOException {
    java.nio.file.Files.setAttribute(path, "unix:uid", uid, LinkOption.NOFOLLOW_LINKS);
    java.nio.file.Files.setAttribute(path, "unix:gid", gid, LinkOption.NOFOLLOW_LINKS);
  }

  private static boolean succeeds(List<String> command) throws Exception {
    Process process =
        new ProcessBuilder(command).redirectOutput(ProcessBuilder.Redirect.DISCARD)
            .redirectError(ProcessBuilder.Redirect.DISCARD)
            .start();
    if (!process.waitFor(30, TimeUnit.SECONDS)) {
      process.destroyForcibly();
      return false;
    }
    return process.exitValue() == 0;
  }
}
