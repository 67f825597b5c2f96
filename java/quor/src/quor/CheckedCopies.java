package quor;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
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

  /** What a checked file showed, with the hash it was checked against. */
  record Stamp(String sha256, long size, long modified, long changed, long inode, long device,
      int uid, int mode) {
    boolean isRegularFile() { return (mode & 0170000) == 0100000; }

    String line(String name) {
      return String.join("\t", name, sha256, Long.toString(size), Long.toString(modified),
          Long.toString(changed), Long.toString(inode), Long.toString(device),
          Integer.toString(uid), Integer.toString(mode));
    }

    static Stamp parse(String[] fields) {
      return new Stamp(fields[1], Long.parseLong(fields[2]), Long.parseLong(fields[3]),
          Long.parseLong(fields[4]), Long.parseLong(fields[5]), Long.parseLong(fields[6]),
          Integer.parseInt(fields[7]), Integer.parseInt(fields[8]));
    }
  }

  /**
   * What {@code file} shows now, not following a link, to be set beside the hash
   * {@code sha256}; null when it is missing or has no POSIX view.
   */
  static Stamp stamp(Path file, String sha256, PathTrust trust) throws IOException {
    if (!trust.posix) {
      return null;
    }
    Map<String, Object> a;
    try {
      a = Files.readAttributes(file, ATTRIBUTES, LinkOption.NOFOLLOW_LINKS);
    } catch (NoSuchFileException e) {
      return null;
    }
    return new Stamp(sha256, (Long) a.get("size"), nanos(a.get("lastModifiedTime")),
        nanos(a.get("ctime")), (Long) a.get("ino"), (Long) a.get("dev"), (Integer) a.get("uid"),
        (Integer) a.get("mode"));
  }

  private static long nanos(Object time) { return ((FileTime) time).to(TimeUnit.NANOSECONDS); }

  /** The record in {@code folder}, by the natives' names; empty when there is none to trust. */
  static Map<String, Stamp> read(Path folder, PathTrust trust) {
    Map<String, Stamp> stamps = new HashMap<>();
    if (!trust.posix) {
      return stamps;
    }
    Path record = folder.resolve(RECORD);
    try (InputStream in = Files.newInputStream(record, LinkOption.NOFOLLOW_LINKS)) {
      trust.checkOwnFile(record);
      for (String line : new String(in.readAllBytes(), StandardCharsets.UTF_8).split("\n")) {
        String[] fields = line.split("\t");
        if (fields.length == 9) {
          stamps.put(fields[0], Stamp.parse(fields));
        }
      }
    } catch (IOException | RuntimeException e) {
      stamps.clear(); // missing, not the user's alone, or not one this loader wrote
    }
    return stamps;
  }

  /** Records {@code stamps} in {@code folder}, replacing what was there at once. */
  static void write(Path folder, Map<String, Stamp> stamps) throws IOException {
    StringBuilder text = new StringBuilder();
    stamps.forEach((name, stamp) -> text.append(stamp.line(name)).append('\n'));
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
