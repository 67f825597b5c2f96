package quor.elf;

/** The ELF format test. */
public final class Utils {
  static {
    quor.Loader.load();
  }

  private Utils() {}

  /** True when the file starts like an ELF file (magic, class, data encoding). */
  public static native boolean isELF(String path);
}
