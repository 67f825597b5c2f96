package quor.pe;

import java.io.IOException;
import java.nio.file.Path;
import java.util.Optional;
import quor.internal.Checked;

/** A parsed PE32 or PE32+ image. */
public final class Binary extends quor.generic.Binary {
  static {
    quor.Loader.load();
  }

  private Binary(long impl) {
    super(impl);
  }

  /**
   * Parses the PE image at {@code path}; null when it is not one, cannot be read, or the
   * path is null or holds U+0000 or an unpaired surrogate.
   */
  public static native Binary parse(String path);

  /**
   * Parses the PE image at {@code path}, or says why it cannot: unlike {@link #parse},
   * it never returns null, and a file read only in part is an error too.
   *
   * @param path the file, of the default file system
   * @return the parsed file, to destroy (or close) when done
   * @throws IOException when the file is missing, a folder, not readable, empty, not
   *     a PE file, or truncated or malformed (the message names the file, and the
   *     table the library could not read)
   */
  public static Binary open(Path path) throws IOException {
    return Checked.opened(Checked.pe(Checked.name(path)), Binary.class, path, "a PE");
  }

  /**
   * The image's load configuration, borrowed from this binary; empty when the image has
   * none that parses (or this binary is destroyed).
   */
  public native Optional<LoadConfiguration> getLoadConfiguration();

  /**
   * Data-directory entry 10, which locates the load configuration, borrowed from this
   * binary; empty when the optional header's table does not reach it.
   */
  public native Optional<DataDirectory> getLoadConfigurationDir();

  /**
   * A new iterator over the image's exception entries (its function table), in file
   * order; null only for a destroyed binary.
   */
  public native ExceptionsIterator getExceptions();

  /**
   * The exception entries for a for-each loop: each loop walks a new
   * {@link #getExceptions()} iterator. Entries no class fits come as null. What the
   * loop does not close, the cleaner thread frees once it is unreachable.
   */
  public Iterable<ExceptionInfo> exceptions() {
    return this::getExceptions;
  }

  @Override
  public native void destroy();

  /**
   * Walks the exception entries of a binary, which it keeps alive. Each
   * {@link #next()} returns a new object of the class that fits the entry.
   */
  public static final class ExceptionsIterator
      implements java.util.Iterator<ExceptionInfo>, AutoCloseable {
    private long impl;

    /** What holds the list walked, set by the bridge: reachable while the iterator is. */
    @SuppressWarnings("unused")
    private Object owner;

    private ExceptionsIterator(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }

    @Override
    public native boolean hasNext();

    /**
     * The next entry, a new object to destroy on its own, then the iterator advances;
     * null (having advanced) for an entry no class fits, such as an ARM64 entry with
     * the reserved flag 3; null without advancing past the end.
     */
    @Override
    public native ExceptionInfo next();

    /** Frees the iterator's position at once; later calls do nothing. */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }
}
