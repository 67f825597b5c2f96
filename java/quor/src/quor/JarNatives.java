package quor;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * The natives of a platform inside the jar ({@code quor/native/<os>-<arch>/}). Their
 * SHA-256 comes from the {@code SHA256SUMS} beside them, which the jar was made with,
 * so that a start that finds them cached reads none of their bytes; a jar without it
 * has each native read and hashed at once. Where this class's own jar holds the sums,
 * it is read as a zip file, which costs a fraction of the class loader's first lookup
 * of a resource; otherwise the class loader finds the natives.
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
    private final Path jar; // null: found by the class loader
    private byte[] bytes; // read once, when first needed

    Native(String name, String sha256, String resource, Path jar, byte[] bytes) {
      this.name = name;
      this.sha256 = sha256;
      this.resource = resource;
      this.jar = jar;
      this.bytes = bytes;
    }

    String name() { return name; }

    String sha256() { return sha256; }

    /** Its bytes, which must hash as the jar says. */
    synchronized byte[] bytes() throws IOException {
      if (bytes == null) {
        byte[] read = readResource(jar, resource);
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
    String folder = RESOURCES.concat(platform.id()).concat("/"); // concat(): see NativeCache
    Path jar = ownJar();
    if (jar != null) {
      try (ZipFile zip = new ZipFile(jar.toFile())) {
        List<Native> listed =
            listed(platform, folder, sums(read(zip, folder.concat(SUMS))), zip, jar);
        if (listed != null) {
          return listed;
        }
      }
    }
    Map<String, String> sums = sums(readResource(null, folder + SUMS));
    List<Native> natives = new ArrayList<>();
    for (String name : platform.files()) {
      String resource = folder + name;
      String sha256 = sums.get(name);
      if (sha256 != null && Loader.class.getClassLoader().getResource(resource) != null) {
        natives.add(new Native(name, sha256, resource, null, null));
        continue;
      }
      byte[] bytes = readResource(null, resource);
      if (bytes == null) {
        throw new UnsatisfiedLinkError("quor: no native bridge for " + platform.id()
            + ": looked for " + platform.bridgeFile() + " in -Dquor.jni.path ("
            + describe(System.getProperty("quor.jni.path")) + "), in java.library.path ("
            + describe(System.getProperty("java.library.path")) + "), in "
            + Loader.describeDistributionFolder(platform) + " and for the resource " + resource
            + " in " + jarOfLoader());
      }
      natives.add(new Native(name, NativeHash.sha256(bytes), resource, null, bytes));
    }
    return natives;
  }

  /** The hash of each name in the sums file of {@code bytes}; none when it is missing. */
  private static Map<String, String> sums(byte[] bytes) {
    Map<String, String> sums = new HashMap<>();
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

  /** The jar that holds this class, or null when it comes from no jar file. */
  private static Path ownJar() {
    try {
      java.security.CodeSource source = JarNatives.class.getProtectionDomain().getCodeSource();
      if (source == null || source.getLocation() == null) {
        return null;
      }
      Path jar = Paths.get(source.getLocation().toURI());
      return Files.isRegularFile(jar) ? jar : null;
    } catch (java.net.URISyntaxException | IllegalArgumentException | SecurityException
        | java.nio.file.FileSystemNotFoundException e) {
      return null;
    }
  }

  /**
   * The platform's files as {@code zip} (at {@code jar}) lists them in {@code sums}, or
   * null when it does not list and hold each.
   */
  private static List<Native> listed(
      Loader.Platform platform, String folder, Map<String, String> sums, ZipFile zip, Path jar) {
    List<Native> natives = new ArrayList<>();
    for (String name : platform.files()) {
      String sha256 = sums.get(name);
      String resource = folder.concat(name);
      if (sha256 == null || zip.getEntry(resource) == null) {
        return null;
      }
      natives.add(new Native(name, sha256, resource, jar, null));
    }
    return natives;
  }

  /** The bytes of the resource in {@code jar} (null: as the class loader finds it), or null. */
  private static byte[] readResource(Path jar, String resource) throws IOException {
    if (jar == null) {
      try (InputStream in = Loader.class.getClassLoader().getResourceAsStream(resource)) {
        return in == null ? null : in.readAllBytes();
      }
    }
    try (ZipFile zip = new ZipFile(jar.toFile())) {
      return read(zip, resource);
    }
  }

  /** The bytes of the entry {@code name} of {@code zip}, or null when it has none. */
  private static byte[] read(ZipFile zip, String name) throws IOException {
    ZipEntry entry = zip.getEntry(name);
    if (entry == null) {
      return null;
    }
    try (InputStream in = zip.getInputStream(entry)) {
      return in.readAllBytes();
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
