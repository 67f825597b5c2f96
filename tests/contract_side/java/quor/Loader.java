package quor;

/** Loads the bridge by its file name, system property quor.jni.path. */
public final class Loader {
  private Loader() {}

  public static void load() { System.load(System.getProperty("quor.jni.path")); }
}
