package quor.macho;

/** The Mach-O format tests. */
public final class Utils {
  static {
    quor.Loader.load();
  }

  private Utils() {}

  /** True for a thin Mach-O file (32 or 64 bits, either byte order) and for a fat file. */
  public static native boolean isMachO(String path);

  /** True only for a fat file; a Java class file, which shares its magic, is not one. */
  public static native boolean isFat(String path);
}
