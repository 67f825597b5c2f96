package quor.macho;

import java.io.IOException;
import java.nio.file.Path;
import quor.internal.Checked;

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

  /**
   * Parses the Mach-O file at {@code path} (of a fat file, its first slice that parses),
   * or says why it cannot: unlike {@link #parse}, it never returns null, and a file read
   * only in part is an error too.
   *
   * @param path the file, of the default file system
   * @return the parsed file, to destroy (or close) when done
   * @throws IOException when the file is missing, a folder, not readable, empty, not
   *     a Mach-O file, or truncated or malformed (the message names the file, and the
   *     table the library could not read)
   */
  public static Binary open(Path path) throws IOException {
    return Checked.opened(Checked.macho(Checked.name(path)), Binary.class, path, "a Mach-O");
  }

  /** A new object over the image's header, to destroy on its own; null once destroyed. */
  public native Header getHeader();

  @Override
  public native void destroy();
}
