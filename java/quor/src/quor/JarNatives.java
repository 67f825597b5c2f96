package quor;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The natives of a platform inside the jar ({@code quor/native/<os>-<arch>/}). Their
 * SHA-256 comes from the {@code SHA256SUMS} beside them, which the jar was made with,
 * so that a start that finds them cached reads none of their bytes; a jar without it
 * has each native read and hashed at once.
 */
final class JarNatives {
  static final String RESOURCES = "quor/native/";
  static final String SUMS = "SHA256SUMS";

  private JarNatives() {}

  /** One native file of the jar: its name, its SHA-256, and where its bytes are. */
  static final class Native {
    private final String name;
    private final String sha256;
    private final String resource;
    private byte[] bytes; // read once, when first needed

    Native(String name, String sha256, String resource, byte[] bytes) {
      this.name = name;
      this.sha256 = sha256;
      this.resource = resource;
      this.bytes = bytes;
    }

    String name() { return name; }

    String sha256() { return sha256; }

    /** Its bytes, which must hash as the jar says. */
    synchronized byte[] bytes() throws IOException {
      if (bytes == null) {
        byte[] read = readResource(resource);
        if (read == null) {
          throw new IOException("the resource " + resource + " is missing");
        }
        if (!NativeHash.sha256(read).equals(sha256)) {
          throw new IOException("the resource " + resource + " does not match its " + SUMS);
        }
        bytes = read;
      }
      return bytes;
    }
  }

  /** The platform's files from the jar, the bridge first; a clear error when it has none. */
  static List<Native> read(Loader.Platform platform) {
    try {
      return readOrFail(platform);
    } catch (IOException e) {
      throw new UnsatisfiedLinkError("quor: cannot read the natives of the jar: " + e);
    }
  }

  private static List<Native> readOrFail(Loader.Platform platform) throws IOException {
    String folder = RESOURCES + platform.id() + "/";
    Map<String, String> sums = sums(folder + SUMS);
    List<Native> natives = new ArrayList<>();
    for (String name : platform.files()) {
      String resource = folder + name;
      String sha256 = sums.get(name);
      if (sha256 != null && Loader.class.getClassLoader().getResource(resource) != null) {
        natives.add(new Native(name, sha256, resource, null));
        continue;
      }
      byte[] bytes = readResource(resource);
      if (bytes == null) {
        throw new UnsatisfiedLinkError("quor: no native bridge for " + platform.id()
            + ": looked for " + platform.bridgeFile() + " in -Dquor.jni.path ("
            + describe(System.getProperty("quor.jni.path")) + "), in java.library.path ("
            + describe(System.getProperty("java.library.path")) + "), in "
            + Loader.describeDistributionFolder(platform) + " and for the resource " + resource
            + " in " + jarOfLoader());
      }
      natives.add(new Native(name, NativeHash.sha256(bytes), resource, bytes));
    }
    return natives;
  }

  /** The hash of each name in the sums file {@code resource}; none when it is missing. */
  private static Map<String, String> sums(String resource) throws IOException {
    Map<String, String> sums = new HashMap<>();
    byte[] bytes = readResource(resource);
    if (bytes == null) {
      return sums;
    }
    for (String line : new String(bytes, StandardCharsets.UTF_8).split("\n")) {
      // "HASH  NAME", or "HASH *NAME" for a file hashed as binary.
      if (line.length() > 66 && line.charAt(64) == ' '
          && (line.charAt(65) == ' ' || line.charAt(65) == '*')) {
        sums.put(line.substring(66), line.substring(0, 64));
      }
    }
    return sums;
  }

  /** The bytes of the resource, or null when there is none. */
  private static byte[] readResource(String resource) throws IOException {
    try (InputStream in = Loader.class.getClassLoader().getResourceAsStream(resource)) {
      return in == null ? null : in.readAllBytes();
    }
  }

  /** A system property's value, or what it is when it has none. */
  static String describe(String value) {
    return value == null ? "unset" : value.isEmpty() ? "empty" : value;
  }

  private static String jarOfLoader() {
    java.security.CodeSource source = Loader.class.getProtectionDomain().getCodeSource();
    return source != null && source.getLocation() != null ? source.getLocation().toString()
                                                          : "the class path";
  }
}
