package quor.pe;

/** One entry of the optional header's data-directory table, borrowed from its binary. */
public final class DataDirectory implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  private long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  private DataDirectory(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** The table's RVA, its 32 bits unchanged (from 2^31 up it reads negative). */
  public native int getRVA();

  /** The table's size in bytes, its 32 bits unchanged. */
  public native int getSize();

  /**
   * Frees this object's handle, at once; the directory itself is its binary's. Later calls do
   * nothing, and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.pe.DataDirectory[RVA 0x3000, size 320]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format("%s[RVA 0x%x, size %d]", getClass().getName(), getRVA(),
        Integer.toUnsignedLong(getSize()));
  }

  @Override
  public void close() {
    destroy();
  }
}
