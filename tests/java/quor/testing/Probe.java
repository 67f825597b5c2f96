package quor.testing;

/** Test-only natives (libquor-jni-probe.so), loaded after the bridge. */
public final class Probe {
  /** QUOR log levels. */
  public static final int TRACE = 1;
  public static final int DEBUG = 2;
  public static final int INFO = 3;
  public static final int WARN = 4;
  public static final int ERR = 5;
  public static final int CRITICAL = 6;

  static {
    quor.Loader.load();
    System.load(System.getProperty("quor.jni.probe"));
  }

  private Probe() {}

  public static native void log(int level, String message);

  public static native void logSpdlog(int spdlogLevel, String message);

  public static native void setLevel(int level);

  public static native int getSpdlogLevel();
}
