package quor;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileTime;
import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * What the cache recorded of each native once it had checked its hash: the file's
 * size, modification and change times, inode, device, owner and mode. A later start
 * trusts a copy whose file still shows all of them without reading it again; any
 * change has it hashed again. The record ({@code .checked}) lies in the version
 * folder, which is the user's alone, and is itself trusted only as a file of the
 * user's that no one else can write. Where files have no POSIX view (Windows) nothing
 * is recorded and every copy is hashed.
 */
final class CheckedCopies {
  static final String RECORD = ".checked";
  private static final String ATTRIBUTES = "unix:size,lastModifiedTime,ctime,ino,dev,uid,mode";

  private CheckedCopies() {}

  /**
   * What {@code file} shows now, not following a link, with the hash {@code sha256}
   * it is checked against, as a line of the record: null when it is missing, has no
   * POSIX view, or is not a regular file of the user's alone (so never trusted). A
   * stamp is text, compared as text.
   */
  static String stamp(Path file, String sha256, PathTrust trust) throws IOException {
    if (!trust.posix) {
      return null;
    }
    Map<String, Object> a;
    try {
      a = Files.readAttributes(file, ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
    } catch (NoSuchFileException e) {
      return null;
    }
    int uid = (Integer) a.get("uid");
    int mode = (Integer) a.get("mode");
    if ((mode & 0170000) != 0100000 || !trust.isOwnFile(uid, mode)) {
      return null;
    }
    return String.join("\t", sha256, a.get("size").toString(), nanos(a.get("lastModifiedTime")),
        nanos(a.get("ctime")), a.get("ino").toString(), a.get("dev").toString(),
        Integer.toString(uid), Integer.toString(mode));
  }

  private static String nanos(Object time) {
    return Long.toString(((FileTime) time).to(TimeUnit.NANOSECONDS));
  }

  /** The record in {@code folder}, by the natives' names; empty when there is none to trust. */
  static Map<String, String> read(Path folder, PathTrust trust) {
    Map<String, String> stamps = new HashMap<>();
    if (!trust.posix) {
      return stamps;
    }
    Path record = folder.resolve(RECORD);
    try (FileChannel in =
             FileChannel.open(record, StandardOpenOption.READ, LinkOption.NOFOLLOW_LINKS)) {
      trust.checkOwnFile(record);
      ByteBuffer bytes = ByteBuffer.allocate((int) Math.min(in.size(), 1 << 16));
      while (bytes.hasRemaining() && in.read(bytes) > 0) {
        // the record is a few hundred bytes
      }
      String text = new String(bytes.array(), 0, bytes.position(), StandardCharsets.UTF_8);
      for (String line : text.split("\n")) {
        int tab = line.indexOf('\t'); // NAME, a tab, its stamp
        if (tab > 0) {
          stamps.put(line.substring(0, tab), line.substring(tab + 1));
        }
      }
    } catch (IOException | RuntimeException e) {
      stamps.clear(); // missing, or not the user's alone
    }
    return stamps;
  }

  /** Records {@code stamps} in {@code folder}, replacing what was there at once. */
  static void write(Path folder, Map<String, String> stamps) throws IOException {
    StringBuilder text = new StringBuilder();
    for (Map.Entry<String, String> stamp : stamps.entrySet()) {
      text.append(stamp.getKey()).append('\t').append(stamp.getValue()).append('\n');
    }
    Path temp = Files.createTempFile(folder, RECORD + "-", ".part");
    try {
      Files.write(temp, text.toString().getBytes(StandardCharsets.UTF_8));
      try {
        Files.move(temp, folder.resolve(RECORD), StandardCopyOption.ATOMIC_MOVE,
            StandardCopyOption.REPLACE_EXISTING);
      } catch (AtomicMoveNotSupportedException e) {
        Files.move(temp, folder.resolve(RECORD), StandardCopyOption.REPLACE_EXISTING);
      }
    } finally {
      Files.deleteIfExists(temp);
    }
  }
}
