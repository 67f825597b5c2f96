package quor.macho;

/** The Mach-O and fat-file format tests. */
public final class Utils {
  public static native boolean isMachO(String path);

  public static native boolean isFat(String path);
}
