package quor;

import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.HexFormat;
import java.util.List;

/**
 * The content hashes of the natives: SHA-256 of each file, and the short hash of them
 * all that names their version folder.
 */
final class NativeHash {
  private NativeHash() {}

  /** SHA-256 of {@code bytes}, in lower-case hex. */
  static String sha256(byte[] bytes) {
    try {
      return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes));
    } catch (NoSuchAlgorithmException e) {
      throw new IllegalStateException("every JVM has SHA-256", e);
    }
  }

  /**
   * 16 hex digits over the names and SHA-256 of {@code natives}, in their order, each
   * ended by a 0: the 64-bit FNV-1a hash of them, which names a folder (what is trusted in it is
   * checked by each file's own SHA-256) without the cost of a message digest on every start.
   */
  static String combined(List<JarNatives.Native> natives) {
    long hash = 0xcbf29ce484222325L;
    for (JarNatives.Native n : natives) {
      hash = fnv1a(fnv1a(hash, n.name()), n.sha256());
    }
    String hex = Long.toHexString(hash);
    return "0".repeat(16 - hex.length()).concat(hex); // concat(): see NativeCache
  }

  /** {@code hash} over the UTF-16 units of {@code text} and a 0 after them. */
  private static long fnv1a(long hash, String text) {
    for (int i = 0; i < text.length(); i++) {
      hash = (hash ^ text.charAt(i)) * 0x100000001b3L;
    }
    return hash * 0x100000001b3L; // ^ 0
  }
}
