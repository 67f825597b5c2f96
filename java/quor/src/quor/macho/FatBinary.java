package quor.macho;

import java.io.IOException;
import java.nio.file.Path;
import quor.internal.Checked;

/**
 * The images of a Mach-O file: one per architecture of a fat file, in the order of
 * its fat header, or the single image of a thin file. It owns them; the binaries its
 * iterators yield borrow them and keep it alive.
 */
public final class FatBinary implements AutoCloseable, Iterable<Binary> {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  private long impl;

  private FatBinary(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** Parses the thin or fat Mach-O file at {@code path}; null when it is not one. */
  public static native FatBinary parse(String path);

  /**
   * Parses the Mach-O file, fat or thin, at {@code path}, or says why it cannot: unlike
   * {@link #parse}, it never returns null, and a file read only in part is an error too.
   *
   * @param path the file, of the default file system
   * @return the parsed file, to destroy (or close) when done
   * @throws IOException when the file is missing, a folder, not readable, empty, not
   *     a Mach-O file, or truncated or malformed (the message names the file, and the
   *     table the library could not read)
   */
  public static FatBinary open(Path path) throws IOException {
    return Checked.opened(Checked.fat(Checked.name(path)), FatBinary.class, path, "a Mach-O");
  }

  /**
   * A new iterator over the images, from the first; null once destroyed. Every
   * call starts an independent one, to destroy on its own; a for-each loop over the
   * fat binary leaves it, and the images it yields, to the cleaner thread.
   */
  @Override
  public native Iterator iterator();

  /**
   * Frees the native file at once, with the images borrowed from it. Later calls do nothing, and
   * every method then answers its default.
   */
  public native void destroy();

  @Override
  public void close() {
    destroy();
  }

  /** Walks the images of a fat binary, which it keeps alive. */
  public static final class Iterator implements java.util.Iterator<Binary>, AutoCloseable {
    private long impl;

    /** What holds the list walked, set by the bridge: reachable while the iterator is. */
    @SuppressWarnings("unused")
    private Object owner;

    private Iterator(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }

    @Override
    public native boolean hasNext();

    /**
     * The next image, a new object that borrows it and is destroyed on its own;
     * null, without advancing, past the end.
     */
    @Override
    public native Binary next();

    /** Frees the iterator's position at once; later calls do nothing. */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }
}
