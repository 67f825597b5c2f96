package quor;

import java.io.IOException;
import java.nio.channels.FileChannel;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * Puts the jar's natives in a folder of the user's: each one that is not there with
 * its hash is written under a temporary name, flushed and renamed into place, then
 * checked. A copy already there is trusted by the record of its last check
 * ({@link CheckedCopies}) and hashed again only when its file shows a change; the
 * record is written once every native of the folder has been checked, so a folder
 * left half-filled (a disk that ran full) is never trusted by it.
 */
final class Extraction {
  private Extraction() {}

  /**
   * Puts each of {@code natives} in {@code folder}, keeping the record there when
   * {@code recorded}; whether it wrote any.
   */
  static boolean place(Path folder, List<JarNatives.Native> natives, PathTrust trust,
      boolean recorded) throws IOException {
    Map<String, String> record = recorded ? CheckedCopies.read(folder, trust) : Map.of();
    Map<String, String> checked = new LinkedHashMap<>();
    boolean wrote = false;
    for (JarNatives.Native n : natives) {
      Path target = folder.resolve(n.name());
      String before = CheckedCopies.stamp(target, n.sha256(), trust);
      if (before != null && before.equals(record.get(n.name()))) {
        checked.put(n.name(), before);
        continue;
      }
      if (!Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)
          || !NativeHash.sha256(Files.readAllBytes(target)).equals(n.sha256())) {
        write(folder, target, n);
        wrote = true;
        before = CheckedCopies.stamp(target, n.sha256(), trust);
        // Another JVM may have written the same file meanwhile; either copy is whole.
        if (!NativeHash.sha256(Files.readAllBytes(target)).equals(n.sha256())) {
          throw new IOException(target + " does not hold what was written");
        }
      }
      trust.checkOwnFile(target);
      String after = CheckedCopies.stamp(target, n.sha256(), trust);
      if (after != null && after.equals(before)) {
        checked.put(n.name(), after); // unchanged while it was hashed
      }
    }
    if (recorded && checked.size() == natives.size() && !checked.equals(record)) {
      CheckedCopies.write(folder, checked);
    }
    return wrote;
  }

  private static void write(Path folder, Path target, JarNatives.Native n) throws IOException {
    Path temp = Files.createTempFile(folder, "." + n.name() + "-", ".part");
    try {
      try (FileChannel out = FileChannel.open(temp, StandardOpenOption.WRITE)) {
        java.nio.ByteBuffer bytes = java.nio.ByteBuffer.wrap(n.bytes());
        while (bytes.hasRemaining()) {
          out.write(bytes);
        }
        out.force(true); // a full disk fails here at the latest, before the rename
      }
      try {
        Files.move(
            temp, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
      } catch (AtomicMoveNotSupportedException e) {
        Files.move(temp, target, StandardCopyOption.REPLACE_EXISTING);
      }
    } finally {
      Files.deleteIfExists(temp);
    }
  }
}
