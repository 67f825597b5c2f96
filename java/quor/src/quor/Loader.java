package quor;

/**
 * Loads the native bridge once per class loader. Every class with native methods
 * calls {@link #load()} from its static initializer; the bridge registers all of
 * them when it loads.
 *
 * <p>The system property {@code quor.jni.path} names the library file; without it
 * the library is found on {@code java.library.path}.
 *
 * <p>Threads may make their first use of the bridge at the same time, each through a
 * different class: the first one loads the library holding this class's lock while
 * the others' static initializers wait for that lock. This cannot deadlock because
 * the library's loading waits for no class initialization: it finds our classes
 * through their class loader without initializing them, and registers their natives
 * while their initializers may still be running on other threads.
 */
public final class Loader {
  public static final String LIBRARY = "quor-jni-linux-x86_64";
  private static boolean loaded;

  private Loader() {}

  public static synchronized void load() {
    if (loaded) {
      return;
    }
    String path = System.getProperty("quor.jni.path");
    if (path != null && !path.isEmpty()) {
      System.load(path);
    } else {
      System.loadLibrary(LIBRARY);
    }
    loaded = true;
  }
}
