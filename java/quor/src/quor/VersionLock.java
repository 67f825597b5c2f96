package quor;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.regex.Pattern;

/**
 * The locks that keep a version folder in use: a JVM holds a shared lock on the
 * folder's {@code .lock} while it uses the folder, and a JVM that extracts a new
 * version removes the folders of other versions whose lock it can take.
 */
final class VersionLock {
  static final String LOCK = ".lock";
  /** The name of a version folder: VERSION-HASH. */
  private static final Pattern VERSION_FOLDER = Pattern.compile("[^.].*-[0-9a-f]{16}");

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
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(root)) {
      for (Path entry : entries) {
        String name = entry.getFileName().toString();
        if (!name.equals(kept) && VERSION_FOLDER.matcher(name).matches()) {
          removeUnheld(entry, trust);
        }
      }
    } catch (IOException | RuntimeException e) {
      // a folder left behind costs only its room
    }
  }

  private static void removeUnheld(Path folder, PathTrust trust) {
    try {
      if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)
          || (trust.posix && PathTrust.unix(folder).uid() != trust.uid())) {
        return;
      }
      Path lockFile = folder.resolve(LOCK);
      try (FileChannel channel = FileChannel.open(lockFile, StandardOpenOption.CREATE,
               StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS)) {
        FileLock lock = channel.tryLock();
        if (lock == null) {
          return; // a running JVM uses it
        }
        try (DirectoryStream<Path> files = Files.newDirectoryStream(folder)) {
          for (Path file : files) {
            if (!file.getFileName().toString().equals(LOCK)) {
              Files.delete(file); // a link itself, never what it points to
            }
          }
        }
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
