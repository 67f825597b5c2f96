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

  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
