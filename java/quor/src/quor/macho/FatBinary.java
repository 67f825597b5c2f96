package quor.macho;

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
   * A new iterator over the images, from the first; null once destroyed. Every
   * call starts an independent one, to destroy on its own; a for-each loop over the
   * fat binary leaves it, and the images it yields, to the cleaner thread.
   */
  @Override
  public native Iterator iterator();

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

    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }
}
