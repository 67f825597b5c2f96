package quor.pe;

/**
 * The code-integrity record of a load configuration, borrowed from the binary (it stays
 * usable after the {@link LoadConfiguration} object that gave it is destroyed). Values
 * keep their bits: from the top bit up they read negative.
 */
public final class CodeIntegrity implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  private long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  private CodeIntegrity(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** Flags (16 bits). */
  public native short getFlags();

  /** Catalog (16 bits). */
  public native short getCatalog();

  /** CatalogOffset (32 bits). */
  public native int getCatalogOffset();

  /** Reserved (32 bits). */
  public native int getReserved();

  /**
   * Frees this object's handle, at once; the record itself is its binary's. Later calls do nothing,
   * and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.pe.CodeIntegrity[flags 0x0, catalog 0, catalog offset 0x0]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format("%s[flags 0x%x, catalog %d, catalog offset 0x%x]", getClass().getName(),
        getFlags(), Short.toUnsignedInt(getCatalog()), getCatalogOffset());
  }

  @Override
  public void close() {
    destroy();
  }
}
