package quor.macho;

/**
 * One Mach-O image: a thin file parsed by {@link #parse}, which owns it, or a slice
 * borrowed from a {@link FatBinary}, which it keeps alive.
 */
public final class Binary extends quor.generic.Binary {
  static {
    quor.Loader.load();
  }

  private Binary(long impl) {
    super(impl);
  }

  /**
   * Parses the Mach-O file at {@code path}; for a fat file, its first slice that
   * parses. Null when the file is not Mach-O (ELF and PE files included) or is
   * malformed.
   */
  public static native Binary parse(String path);

  /** A new object over the image's header, to destroy on its own; null once destroyed. */
  public native Header getHeader();

  @Override
  public native void destroy();
}
