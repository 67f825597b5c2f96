package quor;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/**
 * The natives inside the jar ({@link JarNatives}), put in the first place that takes
 * them and loaded from there.
 *
 * <p>The places, in order: the cache folder {@code quor-jni} in the folder that
 * {@code quor.jni.cache} names, else in the platform's per-user cache
 * ({@code $XDG_CACHE_HOME} or {@code ~/.cache}, {@code ~/Library/Caches},
 * {@code %LOCALAPPDATA%}), with one folder per version and content hash under it; then
 * a new private temporary folder, removed at exit (or, when its JVM was killed, by the
 * next JVM that extracts). A place whose natives do not load (a cache on a file system
 * mounted noexec) gives way to the next; the first place that gives way is reported
 * once, as a warning; when no place serves, the error names each and why.
 *
 * <p>A place is taken only when no one but the user and root can change the path to
 * the natives ({@link PathTrust}). The cache root and the version folder are the
 * user's with mode 0700; the natives are put there by {@link Extraction}. The bridge is
 * loaded through the real path checked, with no link in it. The folder in use is held
 * by a lock ({@link VersionLock}).
 *
 * <p>A start whose natives are cached should cost little more than loading them from
 * a folder: on its path strings are joined with {@code concat()}, not {@code +}, whose
 * every call site costs a fresh JVM a bootstrap of a millisecond or more; and nothing
 * is hashed (see {@link CheckedCopies}).
 */
final class NativeCache {
  /** The places to load the natives from, in order, as the error calls them. */
  private static final List<String> PLACES = List.of("the cache", "a temporary folder");

  private final Loader.Platform platform;
  private final List<JarNatives.Native> natives;
  private final String folderName;
  private final PathTrust trust = new PathTrust();
  /** Each place tried so far and why it did not serve. */
  private final List<String> refusals = new ArrayList<>();
  private int next;

  private NativeCache(Loader.Platform platform) {
    this.platform = platform;
    this.natives = JarNatives.read(platform);
    this.folderName = version().concat("-").concat(NativeHash.combined(natives));
  }

  /** The natives of {@code platform} from the jar; a clear error when it has none. */
  static NativeCache of(Loader.Platform platform) { return new NativeCache(platform); }

  /** The bridge in the first place that takes the natives. */
  Path bridge() {
    while (next < PLACES.size()) {
      int place = next++;
      try {
        return place == 0 ? prepareCache() : prepareTemporary();
      } catch (IOException | RuntimeException e) {
        refusals.add(PLACES.get(place) + " cannot be used: " + e.getMessage());
        VersionLock.release();
      }
    }
    throw new UnsatisfiedLinkError("quor: cannot load the natives of " + platform.id()
        + " from any place: " + String.join("; ", refusals));
  }

  /**
   * The bridge in the next place, after the one at {@code failed} did not load. The
   * JVM's refusal of a bridge another class loader has loaded is not a fault of the
   * place: it is thrown as it is.
   */
  Path afterFailedLoad(Path failed, UnsatisfiedLinkError error) {
    String message = String.valueOf(error.getMessage());
    if (message.contains("already loaded in another classloader")) {
      throw error;
    }
    refusals.add(PLACES.get(next - 1) + " cannot be used: the natives in " + failed.getParent()
        + " do not load: " + withoutRepeat(message));
    VersionLock.release();
    return bridge();
  }

  /** The JVM's message, which names the file that did not load, named once. */
  private static String withoutRepeat(String message) {
    int end = message.indexOf(": ");
    if (end > 0) {
      String file = message.substring(0, end + 2);
      if (message.startsWith(file + file)) {
        return message.substring(file.length());
      }
    }
    return message;
  }

  /**
   * Once the bridge at {@code bridge} has loaded: what to report of the place that gave
   * way to it, or null when the first place served.
   */
  String gaveWay(Path bridge) {
    if (refusals.isEmpty()) {
      return null;
    }
    return "quor: " + refusals.get(0) + "; the natives are loaded from " + bridge.getParent()
        + " instead";
  }

  private Path prepareCache() throws IOException {
    Path root = trust.ownFolder(cacheRoot());
    Path folder = trust.ownFolderIn(root, folderName);
    VersionLock.hold(folder);
    VersionLock.mark(folder);
    boolean wrote;
    try {
      wrote = Extraction.place(folder, natives, trust, true);
    } catch (IOException | RuntimeException e) {
      // Half filled (a full disk): removed unless another JVM holds it meanwhile.
      VersionLock.release();
      VersionLock.removeUnheld(folder, trust);
      throw e;
    }
    if (wrote) {
      VersionLock.removeOtherVersions(root, folderName, trust);
      removeUnheldTemporaries(null);
    }
    return folder.resolve(natives.get(0).name());
  }

  private Path prepareTemporary() throws IOException {
    Path parent = temporaryParent();
    Path folder;
    if (trust.posix) {
      folder = Files.createTempDirectory(
          parent, VersionLock.TEMPORARY_PREFIX + folderName + "-", PathTrust.privateFolder());
      trust.checkOwn(folder);
    } else {
      folder = Files.createTempDirectory(parent, VersionLock.TEMPORARY_PREFIX + folderName + "-");
    }
    // Removed at exit in the reverse order: the files, then the folder. A JVM killed
    // first leaves it to the next JVM that extracts (removeUnheldTemporaries).
    folder.toFile().deleteOnExit();
    for (String name : List.of(VersionLock.LOCK, VersionLock.MARK)) {
      folder.resolve(name).toFile().deleteOnExit();
    }
    for (JarNatives.Native n : natives) {
      folder.resolve(n.name()).toFile().deleteOnExit();
    }
    VersionLock.hold(folder);
    VersionLock.mark(folder);
    Extraction.place(folder, natives, trust, false);
    removeUnheldTemporaries(folder.getFileName().toString());
    return folder.resolve(natives.get(0).name());
  }

  /** The folder for temporary files, checked as one to make a folder of the user's in. */
  private Path temporaryParent() throws IOException {
    Path parent = Paths.get(System.getProperty("java.io.tmpdir")).toAbsolutePath();
    return trust.posix ? trust.checkedHolder(parent) : parent;
  }

  /** Removes the temporary folders of JVMs that are gone, but {@code kept}; what fails stays. */
  private void removeUnheldTemporaries(String kept) {
    try {
      VersionLock.removeUnheldTemporaries(temporaryParent(), kept, trust);
    } catch (IOException | RuntimeException e) {
      // a temporary folder that cannot be checked is left alone
    }
  }

  private static Path cacheRoot() throws IOException {
    String configured = System.getProperty("quor.jni.cache");
    if (configured != null && !configured.isEmpty()) {
      // A folder of the loader's own in it: what else the folder holds is not ours.
      return Paths.get(configured).toAbsolutePath().resolve("quor-jni");
    }
    String os = Loader.Platform.current().os;
    if (os.equals("windows") && System.getenv("LOCALAPPDATA") != null) {
      return Paths.get(System.getenv("LOCALAPPDATA"), "quor-jni");
    }
    String xdg = System.getenv("XDG_CACHE_HOME");
    if (!os.equals("darwin") && xdg != null && xdg.startsWith("/")) {
      return Paths.get(xdg, "quor-jni");
    }
    // An account without a passwd entry has the home "?": no cache of a relative path.
    String home = System.getProperty("user.home", "");
    if (!Paths.get(home).isAbsolute()) {
      throw new IOException("there is no per-user cache folder: the home folder ("
          + JarNatives.describe(home) + ") is not an absolute path");
    }
    return os.equals("darwin") ? Paths.get(home, "Library", "Caches", "quor-jni")
                               : Paths.get(home, ".cache", "quor-jni");
  }

  private static String version() {
    String version = Loader.class.getPackage().getImplementationVersion();
    return version != null ? version : "unversioned";
  }
}
