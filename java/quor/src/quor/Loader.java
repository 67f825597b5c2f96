package quor;

/**
 * Loads the native bridge once per class loader. Every class with native methods
 * calls {@link #load()} from its static initializer; the bridge registers all of
 * them when it loads.
 *
 * <p>The system property {@code quor.jni.path} names the library file; without it
 * the library is found on {@code java.library.path}.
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
