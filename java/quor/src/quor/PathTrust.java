package quor;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Whether a path to the natives can be trusted: loading code from a folder is a way
 * in, so a place is taken only when no one but the user and root can change the path
 * to the natives. Every folder from the root down is owned by root or by the user and
 * writable by no one else, a sticky folder (such as {@code /tmp}) being accepted above
 * an entry that is the user's or root's; a link on the way is followed only where it
 * is the user's or root's. The user is the one the process makes files as (see
 * {@link #uid}), not {@code user.name} (an account without a passwd entry is "?").
 * Folders of the user's are made with mode 0700. On Windows the per-user folders are
 * the user's by their access lists, and nothing is checked here.
 */
final class PathTrust {
  private static final int WRITABLE_BY_OTHERS = 0022;
  private static final int STICKY = 01000;
  private static final int ROOT = 0;

  /** The owner and mode of a file, not following a link. */
  record Unix(int uid, int mode) {
    boolean isDirectory() { return (mode & 0170000) == 0040000; }
    boolean isRegularFile() { return (mode & 0170000) == 0100000; }
    boolean isLink() { return (mode & 0170000) == 0120000; }
    String octalMode() { return String.format("%04o", mode & 07777); }
  }

  /** Mode 0700, for a folder made (made when first needed: a start that makes none skips it). */
  static FileAttribute<Set<PosixFilePermission>> privateFolder() {
    return PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------"));
  }

  final boolean posix = FileSystems.getDefault().supportedFileAttributeViews().contains("unix");
  private Integer uid;

  /**
   * Makes {@code folder} (and the folders above it that are missing) with mode 0700,
   * after checking the path to the nearest one that exists; refuses it when it is not
   * the user's or is writable by others. Returns its real path.
   */
  Path ownFolder(Path folder) throws IOException {
    if (!posix) {
      Files.createDirectories(folder);
      return folder;
    }
    List<Path> missing = new ArrayList<>();
    Path existing = folder;
    while (!Files.exists(existing, LinkOption.NOFOLLOW_LINKS)) {
      missing.add(0, existing.getFileName());
      existing = existing.getParent();
      if (existing == null) {
        throw new IOException(folder + " has no folder above it that exists");
      }
    }
    Path real;
    if (missing.isEmpty()) {
      real = checkedRealPath(existing);
      checkOwn(real);
      return real;
    }
    real = checkedHolder(existing);
    for (Path name : missing) {
      real = real.resolve(name.toString());
      try {
        Files.createDirectory(real, privateFolder());
      } catch (FileAlreadyExistsException e) {
        // made by another JVM meanwhile: checked below like any existing folder
      }
      checkOwn(real);
    }
    return real;
  }

  /**
   * Makes the folder {@code name} in {@code folder}, a real path that {@link #ownFolder}
   * returned (so the user's alone), with mode 0700 unless it is there; refuses it when
   * it is not a folder of the user's that only they can change (a link is not).
   */
  Path ownFolderIn(Path folder, String name) throws IOException {
    Path child = folder.resolve(name);
    if (!posix) {
      Files.createDirectories(child);
      return child;
    }
    if (!Files.exists(child, LinkOption.NOFOLLOW_LINKS)) {
      try {
        Files.createDirectory(child, privateFolder());
      } catch (FileAlreadyExistsException e) {
        // made by another JVM meanwhile: checked below like any existing folder
      }
    }
    checkOwn(child);
    return child;
  }

  /**
   * The real path of {@code folder}, in which the user will make a folder of their own:
   * refused unless only the user and root can change the path to it and what it holds
   * (or it is sticky).
   */
  Path checkedHolder(Path folder) throws IOException {
    Path real = checkedRealPath(folder);
    Unix attributes = unix(real);
    if (!attributes.isDirectory()) {
      throw new IOException(real + " is not a folder");
    }
    checkHolder(real, attributes, true);
    return real;
  }

  /**
   * The real path of {@code path}, which exists, refused unless only the user and root
   * can change each folder on the way, from the root down (so that the first folder
   * others can change is the one named). A link is followed only where no one else can
   * change it: a link of the user's or root's, in such a folder. A link another user
   * planted (given as {@code -Dquor.jni.cache}, say) would let them choose the folder.
   */
  private Path checkedRealPath(Path path) throws IOException {
    Path absolute = path.toAbsolutePath();
    Path real = absolute.getRoot();
    Unix attributes = unix(real);
    List<String> names = new ArrayList<>();
    for (Path name : absolute) {
      names.add(name.toString());
    }
    int links = 0;
    while (!names.isEmpty()) {
      String name = names.remove(0);
      if (name.equals(".")) {
        continue;
      }
      if (name.equals("..")) {
        if (real.getParent() != null) { // checked on the way down, with no link in it
          real = real.getParent();
          attributes = unix(real);
        }
        continue;
      }
      Path next = real.resolve(name);
      Unix entry = unix(next);
      checkHolder(real, attributes, entry.uid() == uid() || entry.uid() == ROOT);
      if (!entry.isLink()) {
        real = next;
        attributes = entry;
        continue;
      }
      if (entry.uid() != uid() && entry.uid() != ROOT) {
        throw new IOException(next + " is a link of uid " + entry.uid()
            + ", neither this user's (uid " + uid() + ") nor root's: it is not followed");
      }
      if (++links > 40) {
        throw new IOException(path + " has too many links on the way");
      }
      Path target = Files.readSymbolicLink(next);
      if (target.isAbsolute()) {
        real = target.getRoot();
        attributes = unix(real);
      }
      List<String> more = new ArrayList<>();
      for (Path part : target) {
        more.add(part.toString());
      }
      names.addAll(0, more);
    }
    return real;
  }

  /**
   * Refuses a folder on the path unless it is root's or the user's and no one else can
   * change what it holds; a sticky folder lets others rename only their own entries,
   * so it passes when the entry on the path is the user's or root's.
   */
  private void checkHolder(Path folder, Unix attributes, boolean entryIsSafe) throws IOException {
    if (attributes.uid() != ROOT && attributes.uid() != uid()) {
      throw new IOException(folder + " belongs to uid " + attributes.uid()
          + ", neither to root nor to this user (uid " + uid() + ")");
    }
    if ((attributes.mode() & WRITABLE_BY_OTHERS) != 0
        && ((attributes.mode() & STICKY) == 0 || !entryIsSafe)) {
      throw new IOException(folder + " is writable by others (mode " + attributes.octalMode()
          + ((attributes.mode() & STICKY) != 0
                  ? ") and its entry on the path is neither this user's nor root's"
                  : ")"));
    }
  }

  /** Refuses {@code folder} unless it is a folder of the user's that only they can change. */
  void checkOwn(Path folder) throws IOException {
    Unix attributes = unix(folder);
    if (!attributes.isDirectory()) {
      throw new IOException(folder + " is not a folder");
    }
    checkOwner(folder, attributes);
  }

  /** Refuses {@code file} unless it is a regular file of the user's that only they can change. */
  void checkOwnFile(Path file) throws IOException {
    if (!posix) {
      return;
    }
    Unix attributes = unix(file);
    if (!attributes.isRegularFile()) {
      throw new IOException(file + " is not a regular file");
    }
    checkOwner(file, attributes);
  }

  private void checkOwner(Path path, Unix attributes) throws IOException {
    if (attributes.uid() != uid()) {
      throw new IOException(
          path + " belongs to uid " + attributes.uid() + ", not to this user (uid " + uid() + ")");
    }
    if ((attributes.mode() & WRITABLE_BY_OTHERS) != 0) {
      throw new IOException(path + " is writable by others (mode " + attributes.octalMode() + ")");
    }
  }

  /** Whether a regular file of owner {@code owner} and mode {@code mode} is the user's alone. */
  boolean isOwnFile(int owner, int mode) throws IOException {
    return owner == uid() && (mode & WRITABLE_BY_OTHERS) == 0;
  }

  static Unix unix(Path path) throws IOException {
    Map<String, Object> attributes =
        Files.readAttributes(path, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
    return new Unix((Integer) attributes.get("uid"), (Integer) attributes.get("mode"));
  }

  /**
   * The user this process makes files as: on Linux its filesystem uid, which the
   * kernel gives each file it makes; elsewhere the owner of a file it has just made,
   * in the temporary folder, named by the time (made new, so another's file of that
   * name is never taken).
   */
  int uid() throws IOException {
    if (uid == null) {
      uid = filesystemUid();
    }
    for (int attempt = 0; uid == null; attempt++) {
      Path probe = Paths.get(System.getProperty("java.io.tmpdir"))
                       .resolve("quor-owner-" + System.nanoTime() + ".probe");
      try {
        Files.createFile(probe);
      } catch (FileAlreadyExistsException e) {
        if (attempt < 100) {
          continue;
        }
        throw e;
      }
      try {
        uid = unix(probe).uid();
      } finally {
        Files.deleteIfExists(probe);
      }
    }
    return uid;
  }

  /** The fourth uid of the "Uid:" line of /proc/self/status, or null where there is none. */
  private static Integer filesystemUid() {
    try {
      byte[] status = Files.readAllBytes(Paths.get("/proc/self/status"));
      for (String line : new String(status, StandardCharsets.ISO_8859_1).split("\n")) {
        if (line.startsWith("Uid:")) { // real, effective, saved and filesystem uid
          String[] ids = line.substring(4).replace('\t', ' ').trim().split(" ");
          return ids.length == 4 ? Integer.valueOf(ids[3]) : null;
        }
      }
    } catch (IOException | RuntimeException e) {
      // not Linux, or no /proc: the probe file
    }
    return null;
  }
}
