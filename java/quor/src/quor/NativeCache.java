package quor;

import java.io.IOException;
import java.io.InputStream;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.DirectoryStream;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystems;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.ArrayList;
import java.util.HexFormat;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.regex.Pattern;

/**
 * The natives inside the jar ({@code quor/native/<os>-<arch>/}), extracted to a folder
 * of the user's own and loaded from there.
 *
 * <p>The places, in order: the cache folder, {@code quor.jni.cache} if set, else the
 * platform's per-user cache ({@code $XDG_CACHE_HOME} or {@code ~/.cache},
 * {@code ~/Library/Caches}, {@code %LOCALAPPDATA%}) plus {@code quor-jni}, with one
 * folder per version and content hash under it; then a new private temporary folder,
 * removed at exit. A place whose natives do not load (a cache on a file system mounted
 * noexec) gives way to the next; the first place that gives way is reported once, as
 * a warning; when no place serves, the error names each and why.
 *
 * <p>Loading code from a folder is a way in, so a place is taken only when no one but
 * the user and root can change the path to the natives: every folder from the root
 * down is owned by root or by the user and writable by no one else, a sticky folder
 * (such as {@code /tmp}) being accepted above a folder that is the user's. The user is
 * the owner of a file the process has just made, not {@code user.name} (an account
 * without a passwd entry is "?"). The cache root and the version folder are the user's
 * with mode 0700; each file is written under a temporary name and renamed into place;
 * an existing file is used only when its content hash matches the jar's. The bridge is
 * loaded through the real path checked, with no link in it.
 *
 * <p>A JVM holds a shared lock on the version folder's {@code .lock} while it uses the
 * folder; a JVM that extracts a new version removes the folders of other versions
 * whose lock it can take.
 */
final class NativeCache {
  static final String RESOURCES = "quor/native/";
  static final String LOCK = ".lock";
  private static final Set<PosixFilePermission> PRIVATE =
      PosixFilePermissions.fromString("rwx------");
  /** The name of a version folder: VERSION-HASH. */
  private static final Pattern VERSION_FOLDER = Pattern.compile("[^.].*-[0-9a-f]{16}");
  private static final int WRITABLE_BY_OTHERS = 0022;
  private static final int STICKY = 01000;
  private static final int ROOT = 0;

  /** One native file of the jar. */
  private record Native(String name, byte[] bytes, String sha256) {}

  /** A place to load the natives from: what the error calls it, and how it is made. */
  private record Place(String name, Preparer preparer) {}

  @FunctionalInterface
  private interface Preparer {
    /** Puts the natives in the place; returns the bridge's real path. */
    Path prepare() throws IOException;
  }

  /** The owner and mode of a file, not following a link. */
  private record Unix(int uid, int mode) {
    boolean isDirectory() { return (mode & 0170000) == 0040000; }
    boolean isRegularFile() { return (mode & 0170000) == 0100000; }
    String octalMode() { return String.format("%04o", mode & 07777); }
  }

  /** Open for the JVM's life: its lock holds the version folder in use. */
  private static FileChannel held; // guarded by NativeCache.class

  private final Loader.Platform platform;
  private final List<Native> natives;
  private final String folderName;
  private final boolean posix =
      FileSystems.getDefault().supportedFileAttributeViews().contains("unix");
  private final List<Place> places = List.of(new Place("the cache", this::prepareCache),
      new Place("a temporary folder", this::prepareTemporary));
  /** Each place tried so far and why it did not serve. */
  private final List<String> refusals = new ArrayList<>();
  private int next;
  private Integer uid;

  private NativeCache(Loader.Platform platform) {
    this.platform = platform;
    this.natives = read(platform);
    this.folderName = version() + "-" + combinedHash(natives);
  }

  /** The natives of {@code platform} from the jar; a clear error when it has none. */
  static NativeCache of(Loader.Platform platform) { return new NativeCache(platform); }

  /** The bridge in the first place that takes the natives. */
  Path bridge() {
    while (next < places.size()) {
      Place place = places.get(next++);
      try {
        return place.preparer().prepare();
      } catch (IOException | RuntimeException e) {
        refusals.add(place.name() + " cannot be used: " + e.getMessage());
        release();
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
    refusals.add(places.get(next - 1).name() + " cannot be used: the natives in "
        + failed.getParent() + " do not load: " + withoutRepeat(message));
    release();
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
    Path root = ownFolder(cacheRoot());
    Path folder = ownFolder(root.resolve(folderName));
    hold(folder);
    if (place(folder)) {
      removeOtherVersions(root);
    }
    return folder.resolve(natives.get(0).name());
  }

  private Path prepareTemporary() throws IOException {
    Path parent = Paths.get(System.getProperty("java.io.tmpdir")).toAbsolutePath();
    Path folder;
    if (posix) {
      parent = checkedHolder(parent);
      folder = Files.createTempDirectory(
          parent, "quor-jni-" + folderName + "-", PosixFilePermissions.asFileAttribute(PRIVATE));
      checkOwn(folder);
    } else {
      folder = Files.createTempDirectory(parent, "quor-jni-" + folderName + "-");
    }
    // Removed at exit in the reverse order: the files, then the folder.
    folder.toFile().deleteOnExit();
    for (Native n : natives) {
      folder.resolve(n.name()).toFile().deleteOnExit();
    }
    place(folder);
    return folder.resolve(natives.get(0).name());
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

  /**
   * Puts each native in {@code folder} unless a file with its hash is there, then checks
   * that only the user can change each; whether it wrote any.
   */
  private boolean place(Path folder) throws IOException {
    boolean wrote = false;
    for (Native n : natives) {
      Path target = folder.resolve(n.name());
      if (Files.isRegularFile(target, LinkOption.NOFOLLOW_LINKS)
          && sha256(Files.readAllBytes(target)).equals(n.sha256())) {
        checkOwnFile(target);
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
      wrote = true;
      checkOwnFile(target);
      // Another JVM may have written the same file meanwhile; either copy is whole.
      if (!sha256(Files.readAllBytes(target)).equals(n.sha256())) {
        throw new IOException(target + " does not hold what was written");
      }
    }
    return wrote;
  }

  /**
   * Makes {@code folder} (and the folders above it that are missing) with mode 0700,
   * after checking the path to the nearest one that exists; refuses it when it is not
   * the user's or is writable by others. Returns its real path.
   */
  private Path ownFolder(Path folder) throws IOException {
    if (!posix) { // Windows: the per-user folders are the user's by their ACLs
      Files.createDirectories(folder);
      return folder;
    }
    List<Path> missing = new ArrayList<>();
    Path existing = folder;
    while (!Files.exists(existing, LinkOption.NOFOLLOW_LINKS)) {
      missing.add(0, existing.getFileName());
      existing = existing.getParent();
      if (existing == null) {
        throw new IOException(folder + " has no folder above it that exists");
      }
    }
    Path real;
    if (missing.isEmpty()) {
      real = existing.toRealPath();
      checkAbove(real);
      checkOwn(real);
      return real;
    }
    real = checkedHolder(existing);
    for (Path name : missing) {
      real = real.resolve(name.toString());
      try {
        Files.createDirectory(real, PosixFilePermissions.asFileAttribute(PRIVATE));
      } catch (FileAlreadyExistsException e) {
        // made by another JVM meanwhile: checked below like any existing folder
      }
      checkOwn(real);
    }
    return real;
  }

  /**
   * The real path of {@code folder}, in which the user will make a folder of their own:
   * refused unless only the user and root can change the path to it and what it holds
   * (or it is sticky).
   */
  private Path checkedHolder(Path folder) throws IOException {
    Path real = folder.toRealPath();
    checkAbove(real);
    Unix attributes = unix(real);
    if (!attributes.isDirectory()) {
      throw new IOException(real + " is not a folder");
    }
    checkHolder(real, attributes, true);
    return real;
  }

  /** Refuses {@code real} unless only the user and root can change each folder above it. */
  private void checkAbove(Path real) throws IOException {
    Path folder = real.getRoot();
    Unix attributes = unix(folder);
    for (Path name : real) {
      Path child = folder.resolve(name.toString());
      Unix childAttributes = unix(child);
      int entryOwner = childAttributes.uid();
      checkHolder(folder, attributes, entryOwner == uid() || entryOwner == ROOT);
      folder = child;
      attributes = childAttributes;
    }
  }

  /**
   * Refuses a folder on the path unless it is root's or the user's and no one else can
   * change what it holds; a sticky folder lets others rename only their own entries,
   * so it passes when the entry on the path is the user's or root's.
   */
  private void checkHolder(Path folder, Unix attributes, boolean entryIsSafe)
      throws IOException {
    if (attributes.uid() != ROOT && attributes.uid() != uid()) {
      throw new IOException(folder + " belongs to uid " + attributes.uid()
          + ", neither to root nor to this user (uid " + uid() + ")");
    }
    if ((attributes.mode() & WRITABLE_BY_OTHERS) != 0
        && ((attributes.mode() & STICKY) == 0 || !entryIsSafe)) {
      throw new IOException(folder + " is writable by others (mode " + attributes.octalMode()
          + ((attributes.mode() & STICKY) != 0
                  ? ") and its entry on the path is neither this user's nor root's"
                  : ")"));
    }
  }

  /** Refuses {@code folder} unless it is a folder of the user's that only they can change. */
  private void checkOwn(Path folder) throws IOException {
    Unix attributes = unix(folder);
    if (!attributes.isDirectory()) {
      throw new IOException(folder + " is not a folder");
    }
    checkOwner(folder, attributes);
  }

  private void checkOwnFile(Path file) throws IOException {
    if (!posix) {
      return;
    }
    Unix attributes = unix(file);
    if (!attributes.isRegularFile()) {
      throw new IOException(file + " is not a regular file");
    }
    checkOwner(file, attributes);
  }

  private void checkOwner(Path path, Unix attributes) throws IOException {
    if (attributes.uid() != uid()) {
      throw new IOException(
          path + " belongs to uid " + attributes.uid() + ", not to this user (uid " + uid() + ")");
    }
    if ((attributes.mode() & WRITABLE_BY_OTHERS) != 0) {
      throw new IOException(path + " is writable by others (mode " + attributes.octalMode() + ")");
    }
  }

  private static Unix unix(Path path) throws IOException {
    Map<String, Object> attributes =
        Files.readAttributes(path, "unix:uid,mode", LinkOption.NOFOLLOW_LINKS);
    return new Unix((Integer) attributes.get("uid"), (Integer) attributes.get("mode"));
  }

  /** The user this process makes files as: the owner of one it has just made. */
  private int uid() throws IOException {
    if (uid == null) {
      Path probe = Files.createTempFile("quor-jni-", ".owner");
      try {
        uid = unix(probe).uid();
      } finally {
        Files.deleteIfExists(probe);
      }
    }
    return uid;
  }

  /**
   * Takes a shared lock on {@code folder}'s lock file, held for the JVM's life so that
   * no other JVM removes the folder; refuses the folder when another JVM is removing
   * it, or has just removed it.
   */
  private void hold(Path folder) throws IOException {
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
    synchronized (NativeCache.class) {
      held = channel;
    }
  }

  /** Lets go of the version folder, once its natives did not load. */
  private static synchronized void release() {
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
   * Removes the version folders under {@code root} (the user's, checked) other than this
   * one's, where no JVM holds the lock: their files, never following a link, then the
   * folder. Whatever cannot be removed stays.
   */
  private void removeOtherVersions(Path root) {
    try (DirectoryStream<Path> entries = Files.newDirectoryStream(root)) {
      for (Path entry : entries) {
        String name = entry.getFileName().toString();
        if (!name.equals(folderName) && VERSION_FOLDER.matcher(name).matches()) {
          removeUnheld(entry);
        }
      }
    } catch (IOException | RuntimeException e) {
      // a folder left behind costs only its room
    }
  }

  private void removeUnheld(Path folder) {
    try {
      if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)
          || (posix && unix(folder).uid() != uid())) {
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

  private static Path cacheRoot() throws IOException {
    String configured = System.getProperty("quor.jni.cache");
    if (configured != null && !configured.isEmpty()) {
      return Paths.get(configured).toAbsolutePath();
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
          + describe(home) + ") is not an absolute path");
    }
    return os.equals("darwin") ? Paths.get(home, "Library", "Caches", "quor-jni")
                               : Paths.get(home, ".cache", "quor-jni");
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
