package quor;

import java.nio.charset.StandardCharsets;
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

  /** 16 hex digits over the names and hashes of {@code natives}, in their order. */
  static String combined(List<JarNatives.Native> natives) {
    StringBuilder all = new StringBuilder();
    for (JarNatives.Native n : natives) {
      all.append(n.name()).append('\0').append(n.sha256()).append('\0');
    }
    return sha256(all.toString().getBytes(StandardCharsets.UTF_8)).substring(0, 16);
  }
}
