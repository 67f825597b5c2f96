package quor;

import java.io.IOException;
import java.io.InputStream;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFileAttributeView;
import java.nio.file.attribute.PosixFileAttributes;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.Set;

/**
 * The natives inside the jar ({@code quor/native/<os>-<arch>/}), extracted to a folder
 * of the user's own and loaded from there.
 *
 * <p>The cache folder is {@code quor.jni.cache} if set, else the platform's per-user
 * cache ({@code $XDG_CACHE_HOME} or {@code ~/.cache}, {@code ~/Library/Caches},
 * {@code %LOCALAPPDATA%}) plus {@code quor-jni}; under it one folder per version and
 * content hash. Loading code from a folder is a way in, so: folders are made with
 * mode 0700, and one owned by another user or writable by group or others is refused;
 * each file is written under a temporary name and renamed into place; an existing file
 * is used only when its content hash matches the jar's. When the cache cannot be used,
 * a new private temporary folder takes its place.
 */
final class NativeCache {
  static final String RESOURCES = "quor/native/";
  private static final Set<PosixFilePermission> PRIVATE =
      PosixFilePermissions.fromString("rwx------");

  private NativeCache() {}

  /** One native file of the jar. */
  private record Native(String name, byte[] bytes, String sha256) {}

  /** Extracts the platform's natives and returns the bridge's path. */
  static Path extract(Loader.Platform platform) {
    List<Native> natives = read(platform);
    String folderName = version() + "-" + combinedHash(natives);
    IOException cacheFailure;
    try {
      Path folder = privateFolder(privateFolder(cacheRoot()).resolve(folderName));
      return place(folder, natives);
    } catch (IOException | SecurityException e) {
      cacheFailure = e instanceof IOException io ? io : new IOException(e);
    }
    try {
      Path folder = Files.createTempDirectory("quor-jni-" + folderName + "-");
      // Removed at exit in the reverse order: the files, then the folder.
      folder.toFile().deleteOnExit();
      for (Native n : natives) {
        folder.resolve(n.name()).toFile().deleteOnExit();
      }
      return place(privateFolder(folder), natives);
    } catch (IOException e) {
      UnsatisfiedLinkError error = new UnsatisfiedLinkError("quor: cannot extract the natives of "
          + platform.id() + " to the cache (" + cacheFailure.getMessage()
          + ") nor to a temporary folder (" + e.getMessage() + ")");
      throw error;
    }
  }

  /** The platform's files from the jar; a clear error when the jar has none. */
  private static List<Native> read(Loader.Platform platform) {
    List<Native> natives = new ArrayList<>();
    for (String name : platform.files()) {
      String resource = RESOURCES + platform.id() + "/" + name;
      try (InputStream in = Loader.class.getClassLoader().getResourceAsStream(resource)) {
        if (in == null) {
          throw new UnsatisfiedLinkError("quor: no native bridge for " + platform.id()
              + ": looked for " + platform.bridgeFile() + " in -Dquor.jni.path ("
              + describe(System.getProperty("quor.jni.path")) + "), in java.library.path ("
              + describe(System.getProperty("java.library.path")) + "), in "
              + Loader.describeDistributionFolder(platform) + " and for the resource " + resource
              + " in " + jarOfLoader());
        }
        byte[] bytes = in.readAllBytes();
        natives.add(new Native(name, bytes, sha256(bytes)));
      } catch (IOException e) {
        throw new UnsatisfiedLinkError("quor: cannot read the resource " + resource + ": " + e);
      }
    }
    return natives;
  }

  /** Puts each native in {@code folder} unless a file with its hash is there; the bridge. */
  private static Path place(Path folder, List<Native> natives) throws IOException {
    for (Native n : natives) {
      Path target = folder.resolve(n.name());
      if (Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)
          && sha256(Files.readAllBytes(target)).equals(n.sha256())) {
        continue;
      }
      Path temp = Files.createTempFile(folder, "." + n.name() + "-", ".part");
      try {
        Files.write(temp, n.bytes());
        try {
          Files.move(
              temp, target, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
        } catch (AtomicMoveNotSupportedException e) {
          Files.move(temp, target, StandardCopyOption.REPLACE_EXISTING);
        }
      } finally {
        Files.deleteIfExists(temp);
      }
      // Another JVM may have written the same file meanwhile; either copy is whole.
      if (!sha256(Files.readAllBytes(target)).equals(n.sha256())) {
        throw new IOException(target + " does not hold what was written");
      }
    }
    return folder.resolve(natives.get(0).name());
  }

  /**
   * Makes {@code folder} (and the folders above it that are missing) with mode 0700;
   * refuses it when it is a link, not the user's, or writable by group or others.
   */
  private static Path privateFolder(Path folder) throws IOException {
    PosixFileAttributeView posix =
        Files.getFileAttributeView(folder.getParent(), PosixFileAttributeView.class);
    if (posix == null) { // Windows: the per-user folders are the user's by their ACLs
      Files.createDirectories(folder);
      return folder;
    }
    if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
      Path parent = folder.getParent();
      if (parent != null && !Files.isDirectory(parent)) {
        privateFolder(parent);
      }
      try {
        Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(PRIVATE));
      } catch (FileAlreadyExistsException e) {
        // made by another JVM meanwhile: checked below like any existing folder
      }
    }
    PosixFileAttributes attributes =
        Files.readAttributes(folder, PosixFileAttributes.class, LinkOption.NOFOLLOW_LINKS);
    if (!attributes.isDirectory()) {
      throw new IOException(folder + " is not a folder");
    }
    String user = System.getProperty("user.name");
    if (!attributes.owner().getName().equals(user)) {
      throw new IOException(
          folder + " belongs to " + attributes.owner().getName() + ", not " + user);
    }
    Set<PosixFilePermission> mode = attributes.permissions();
    if (mode.contains(PosixFilePermission.GROUP_WRITE)
        || mode.contains(PosixFilePermission.OTHERS_WRITE)) {
      throw new IOException(
          folder + " is writable by others (" + PosixFilePermissions.toString(mode) + ")");
    }
    return folder;
  }

  private static Path cacheRoot() {
    String configured = System.getProperty("quor.jni.cache");
    if (configured != null && !configured.isEmpty()) {
      return Paths.get(configured).toAbsolutePath();
    }
    String home = System.getProperty("user.home");
    String os = Loader.Platform.current().os;
    if (os.equals("windows") && System.getenv("LOCALAPPDATA") != null) {
      return Paths.get(System.getenv("LOCALAPPDATA"), "quor-jni");
    }
    if (os.equals("darwin")) {
      return Paths.get(home, "Library", "Caches", "quor-jni");
    }
    String xdg = System.getenv("XDG_CACHE_HOME");
    return (xdg != null && xdg.startsWith("/") ? Paths.get(xdg) : Paths.get(home, ".cache"))
        .resolve("quor-jni");
  }

  private static String version() {
    String version = Loader.class.getPackage().getImplementationVersion();
    return version != null ? version : "unversioned";
  }

  private static String combinedHash(List<Native> natives) {
    StringBuilder all = new StringBuilder();
    for (Native n : natives) {
      all.append(n.name()).append('\0').append(n.sha256()).append('\0');
    }
    return sha256(all.toString().getBytes(java.nio.charset.StandardCharsets.UTF_8))
        .substring(0, 16);
  }

  private static String sha256(byte[] bytes) {
    try {
      return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes));
    } catch (NoSuchAlgorithmException e) {
      throw new IllegalStateException("every JVM has SHA-256", e);
    }
  }

  private static String describe(String value) {
    return value == null ? "unset" : value.isEmpty() ? "empty" : value;
  }

  private static String jarOfLoader() {
    java.security.CodeSource source = Loader.class.getProtectionDomain().getCodeSource();
    return source != null && source.getLocation() != null ? source.getLocation().toString()
                                                          : "the class path";
  }
}
