package quor;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.Locale;

/**
 * Loads the native bridge once per class loader. Every class with native methods
 * calls {@link #load()} from its static initializer; the bridge registers all of
 * them when it loads.
 *
 * <p>Where the bridge comes from, first match wins: the file the system property
 * {@code quor.jni.path} names; the folders of {@code java.library.path}; the
 * distribution's {@code os/<platform>/} beside the {@code lib/} that holds this jar
 * (where a Ghidra extension keeps its natives: {@code os/linux_x86_64/},
 * {@code os/mac_arm_64/}, ...); the jar's own resources {@code quor/native/<os>-<arch>/},
 * extracted once to a per-user cache folder ({@code quor-jni/} under the system
 * property {@code quor.jni.cache}, else {@code $XDG_CACHE_HOME} or {@code ~/.cache},
 * {@code ~/Library/Caches} on macOS, {@code %LOCALAPPDATA%} on Windows), used only
 * when no one else can change the folders above it, or to a private temporary folder
 * when the cache cannot serve. When nothing fits, the {@link UnsatisfiedLinkError}
 * names every place looked in. On Windows QUOR.dll is loaded from the bridge's
 * folder first, as Windows does not look there for a DLL's dependencies.
 *
 * <p>Threads may make their first use of the bridge at the same time, each through a
 * different class. No lock of ours is held while the bridge loads, and the bridge's
 * JNI_OnLoad waits for no class initialization: it finds our classes through their
 * class loader without initializing them, and registers their natives while their
 * initializers may still be running on other threads (waiting for the JVM to finish
 * loading the library). The JVM itself loads a library once per class loader.
 */
public final class Loader {
  private static volatile boolean loaded;
  private static Path bridge; // guarded by Loader.class
  private static NativeCache cache; // guarded by Loader.class; set when the jar's natives serve

  private Loader() {}

  /**
   * Loads the bridge, once per class loader: every class with natives calls it as it initializes,
   * so a user need not. Throws {@link UnsatisfiedLinkError}, naming every place looked in, when no
   * bridge for this platform can be found or loaded.
   */
  public static void load() {
    if (loaded) {
      return;
    }
    SystemLoggerLevel.defaultToWarnings();
    Platform platform = Platform.current();
    Path path = bridge(platform);
    while (true) {
      try {
        load(platform, path);
        break;
      } catch (UnsatisfiedLinkError e) {
        path = afterFailedLoad(path, e);
      }
    }
    loaded(path);
  }

  /**
   * Where the bridge is, found (and extracted) once: a call made again while the bridge
   * loads (by a class initializer that JNI_OnLoad sets off) loads the same file, which
   * the JVM then knows.
   */
  private static synchronized Path bridge(Platform platform) {
    if (bridge == null) {
      String explicit = System.getProperty("quor.jni.path");
      if (explicit != null && !explicit.isEmpty()) {
        bridge = Paths.get(explicit);
      } else {
        Path found = onLibraryPath(platform);
        if (found == null) {
          found = inDistribution(platform);
        }
        if (found != null) {
          bridge = found;
        } else {
          cache = NativeCache.of(platform);
          bridge = cache.bridge();
        }
      }
    }
    return bridge;
  }

  /**
   * The bridge to load once the one at {@code failed} did not: the jar's natives in
   * their next place (the one another thread has moved on to, if it has); the error
   * itself when the bridge did not come from the jar.
   */
  private static synchronized Path afterFailedLoad(Path failed, UnsatisfiedLinkError error) {
    if (cache == null) {
      throw error;
    }
    if (failed.equals(bridge)) {
      bridge = cache.afterFailedLoad(failed, error);
    }
    return bridge;
  }

  /** Once the bridge at {@code path} has loaded: reports a cache that gave way, once. */
  private static void loaded(Path path) {
    String report;
    synchronized (Loader.class) {
      report = loaded || cache == null ? null : cache.gaveWay(path);
      loaded = true;
    }
    if (report != null) {
      EarlyLog.warn(report); // outside our lock: it may initialize Ghidra's logging
    }
  }

  /** Loads the bridge at {@code bridge}, after QUOR beside it where the platform needs it. */
  private static void load(Platform platform, Path bridge) {
    Path absolute = bridge.toAbsolutePath();
    if (platform.loadsQuorFirst()) {
      Path quor = absolute.resolveSibling(platform.quorFile());
      if (Files.isRegularFile(quor)) {
        System.load(quor.toString());
      }
    }
    System.load(absolute.toString());
  }

  private static Path onLibraryPath(Platform platform) {
    String path = System.getProperty("java.library.path", "");
    for (String folder : path.split(java.io.File.pathSeparator)) {
      if (folder.isEmpty()) {
        continue;
      }
      Path candidate = Paths.get(folder, platform.bridgeFile());
      if (Files.isRegularFile(candidate)) {
        return candidate;
      }
    }
    return null;
  }

  /** The bridge in the distribution's {@code os/<platform>/}, or null. */
  private static Path inDistribution(Platform platform) {
    Path folder = distributionFolder(platform);
    Path candidate = folder == null ? null : folder.resolve(platform.bridgeFile());
    return candidate != null && Files.isRegularFile(candidate) ? candidate : null;
  }

  /**
   * {@code os/<platform>/} of the distribution this jar is in: the jar lies in its
   * {@code lib/}. Null when the classes do not come from a jar in a folder, or the
   * platform has no such folder.
   */
  static Path distributionFolder(Platform platform) {
    String ghidraName = platform.ghidraFolder();
    if (ghidraName == null) {
      return null;
    }
    try {
      java.security.CodeSource source = Loader.class.getProtectionDomain().getCodeSource();
      if (source == null || source.getLocation() == null) {
        return null;
      }
      Path jar = Paths.get(source.getLocation().toURI());
      Path lib = jar.getParent();
      if (!Files.isRegularFile(jar) || lib == null || lib.getParent() == null) {
        return null;
      }
      return lib.getParent().resolve("os").resolve(ghidraName);
    } catch (java.net.URISyntaxException | IllegalArgumentException | SecurityException
        | java.nio.file.FileSystemNotFoundException e) {
      return null;
    }
  }

  /** Where {@link #distributionFolder} looked, for the error when nothing is found. */
  static String describeDistributionFolder(Platform platform) {
    Path folder = distributionFolder(platform);
    return folder != null
        ? "the distribution folder " + folder
        : "no distribution folder (none for " + platform.id() + ", or the classes are in no jar)";
  }

  /** The platform's names: from {@code os.name} and {@code os.arch}. */
  static final class Platform {
    final String os; // linux, windows, darwin
    final String arch; // x86_64, aarch64, ...

    Platform(String os, String arch) {
      this.os = os;
      this.arch = arch;
    }

    static Platform current() {
      return of(System.getProperty("os.name", ""), System.getProperty("os.arch", ""));
    }

    /** From the values of {@code os.name} and {@code os.arch}: "Mac OS X", "arm64". */
    static Platform of(String osName, String osArch) {
      String name = osName.toLowerCase(Locale.ROOT);
      String os = name.startsWith("windows")                    ? "windows"
          : name.startsWith("mac") || name.startsWith("darwin") ? "darwin"
          : name.startsWith("linux")                            ? "linux"
                                                                : name.replaceAll("[^a-z0-9]", "");
      String arch = osArch.toLowerCase(Locale.ROOT);
      if (arch.equals("amd64") || arch.equals("x64") || arch.equals("x86-64")) {
        arch = "x86_64";
      } else if (arch.equals("arm64")) {
        arch = "aarch64";
      }
      return new Platform(os, arch);
    }

    /** The folder of the jar's resources for this platform: "linux-x86_64". */
    String id() { return os + "-" + arch; }

    /**
     * The folder under the distribution's {@code os/} that Ghidra names for this
     * platform ("linux_x86_64", "mac_arm_64", "win_x86_64"), or null for a platform
     * Ghidra has none for.
     */
    String ghidraFolder() {
      String ghidraOs = os.equals("darwin") ? "mac"
          : os.equals("windows")            ? "win"
          : os.equals("linux")              ? "linux"
                                            : null;
      String ghidraArch = arch.equals("x86_64") ? "x86_64"
          : arch.equals("aarch64")              ? "arm_64"
                                                : null;
      return ghidraOs == null || ghidraArch == null ? null : ghidraOs + "_" + ghidraArch;
    }

    String bridgeFile() {
      String base = "quor-jni-" + id();
      switch (os) {
        case "windows": return base + ".dll";
        case "darwin": return "lib" + base + ".dylib";
        default: return "lib" + base + ".so";
      }
    }

    String quorFile() {
      switch (os) {
        case "windows": return "QUOR.dll";
        case "darwin": return "libQUOR.dylib";
        default: return "libQUOR.so";
      }
    }

    boolean loadsQuorFirst() { return os.equals("windows"); }

    /** The files the bridge needs, the bridge first. */
    List<String> files() { return List.of(bridgeFile(), quorFile()); }
  }
}
