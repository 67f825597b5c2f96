package quor.pe;

/** The PE format test. */
public final class Utils {
  static {
    quor.Loader.load();
  }

  private Utils() {}

  /**
   * True when the file has a DOS header whose e_lfanew leads to a PE signature and a
   * PE32 or PE32+ optional header; false otherwise, and for a null path or one that
   * holds U+0000 or an unpaired surrogate (no file has such a name).
   */
  public static native boolean isPE(String path);
}
