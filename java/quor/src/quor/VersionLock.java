package quor;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.function.Predicate;

/**
 * The locks that keep a folder of natives in use, and the pruning of those no JVM
 * uses. A JVM holds a shared lock on the folder's {@code .lock} while it uses the
 * folder (a version folder of the cache, or its temporary folder), then marks it as
 * one the loader made ({@code .made-by-quor-jni}). A JVM that extracts a new version
 * removes the folders of other versions whose lock it can take; one that extracts to
 * a temporary folder removes the user's temporary folders whose JVM is gone (killed,
 * so that its removal at exit never ran). Only marked folders of the user's are
 * removed, and no link is followed.
 */
final class VersionLock {
  static final String LOCK = ".lock";
  static final String MARK = ".made-by-quor-jni";
  /** The prefix of a temporary folder's name: quor-jni-VERSION-HASH-RANDOM. */
  static final String TEMPORARY_PREFIX = "quor-jni-";

  /** Open for the JVM's life: its lock holds the version folder in use. */
  private static FileChannel held; // guarded by VersionLock.class

  private VersionLock() {}

  /**
   * Takes a shared lock on {@code folder}'s lock file, held for the JVM's life so that
   * no other JVM removes the folder; refuses the folder when another JVM is removing
   * it, or has just removed it.
   */
  static void hold(Path folder) throws IOException {
    Path lockFile = folder.resolve(LOCK);
    FileChannel channel = FileChannel.open(lockFile, StandardOpenOption.CREATE,
        StandardOpenOption.READ, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS);
    try {
      FileLock lock = channel.tryLock(0, Long.MAX_VALUE, true);
      if (lock == null) {
        throw new IOException(folder + " is being removed by another JVM");
      }
      if (!Files.exists(lockFile, LinkOption.NOFOLLOW_LINKS)) {
        throw new IOException(folder + " was removed by another JVM");
      }
    } catch (IOException | RuntimeException e) {
      channel.close();
      throw e;
    }
    synchronized (VersionLock.class) { held = channel; }
  }

  /** Marks {@code folder}, held by this JVM, as one the loader made. */
  static void mark(Path folder) throws IOException {
    Path mark = folder.resolve(MARK);
    if (Files.isRegularFile(mark, LinkOption.NOFOLLOW_LINKS)) {
      return;
    }
    try {
      Files.write(mark,
          "a folder of natives that quor.Loader made\n".getBytes(StandardCharsets.US_ASCII),
          StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS);
    } catch (FileAlreadyExistsException e) {
      // marked by another JVM meanwhile
    }
  }

  /** Lets go of the version folder, once its natives did not load. */
  static synchronized void release() {
    if (held != null) {
      try {
        held.close();
      } catch (IOException e) {
        // the lock goes with the process at the latest
      }
      held = null;
    }
  }

  /**
   * Removes the version folders under {@code root} (the user's, checked) other than
   * {@code kept}, where no JVM holds the lock: their files, never following a link,
   * then the folder. Whatever cannot be removed stays.
   */
  static void removeOtherVersions(Path root, String kept, PathTrust trust) {
    removeUnheldIn(root, name -> !name.equals(kept) && isVersionFolder(name), trust);
  }

  /** Whether {@code name} is that of a version folder: VERSION-HASH, HASH 16 hex digits. */
  private static boolean isVersionFolder(String name) {
    int dash = name.length() - 17;
    if (dash < 1 || name.charAt(0) == '.' || name.charAt(dash) != '-') {
      return false;
    }
    for (int i = dash + 1; i < name.length(); i++) {
      if (Character.digit(name.charAt(i), 16) < 0 || Character.isUpperCase(name.charAt(i))) {
        return false;
      }
    }
    return true;
  }

  /**
   * Removes the temporary folders of natives in {@code parent} (the temporary folder,
   * checked) that no JVM holds, other than {@code kept} (the one of this JVM, if any:
   * a lock of this JVM's would go with any other channel of the file closed).
   */
  static void removeUnheldTemporaries(Path parent, String kept, PathTrust trust) {
    removeUnheldIn(parent, name -> name.startsWith(TEMPORARY_PREFIX) && !name.equals(kept), trust);
  }

  private static void removeUnheldIn(Path parent, Predicate<String> named, PathTrust trust) {
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(parent)) {
      for (Path entry : entries) {
        if (named.test(entry.getFileName().toString())) {
          removeUnheld(entry, trust);
        }
      }
    } catch (IOException | RuntimeException e) {
      // a folder left behind costs only its room
    }
  }

  /**
   * Removes {@code folder} when it is a marked folder of the user's that no JVM holds:
   * its files, never following a link, then the folder. Whatever cannot be removed
   * stays.
   */
  static void removeUnheld(Path folder, PathTrust trust) {
    try {
      if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)
          || (trust.posix && PathTrust.unix(folder).uid() != trust.uid())) {
        return;
      }
      Path mark = folder.resolve(MARK);
      if (!Files.isRegularFile(mark, LinkOption.NOFOLLOW_LINKS)
          || (trust.posix && PathTrust.unix(mark).uid() != trust.uid())) {
        return; // not made by the loader
      }
      Path lockFile = folder.resolve(LOCK);
      try (FileChannel channel =
               FileChannel.open(lockFile, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
        FileLock lock = channel.tryLock();
        if (lock == null) {
          return; // a running JVM uses it
        }
        try (DirectoryStream<Path> files = Files.newDirectoryStream(folder)) {
          for (Path file : files) {
            String name = file.getFileName().toString();
            if (!name.equals(LOCK) && !name.equals(MARK)) {
              Files.delete(file); // a link itself, never what it points to
            }
          }
        }
        Files.delete(mark); // last but the lock: a folder left half removed is still marked
        try {
          Files.delete(lockFile); // while locked, so that no JVM takes the folder meanwhile
        } catch (IOException e) {
          // Windows deletes no open file: below, once closed
        }
      }
      Files.deleteIfExists(lockFile);
      Files.delete(folder);
    } catch (IOException | RuntimeException e) {
      // held meanwhile, or holding something of the user's: left as it is
    }
  }
}
