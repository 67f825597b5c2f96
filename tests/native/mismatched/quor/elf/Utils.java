package quor.elf;

/** quor.elf.Utils whose native takes another argument than the bridge's row. */
public final class Utils {
  static {
    quor.Loader.load();
  }

  private Utils() {}

  public static native boolean isELF(byte[] path);
}
