package quor.pe;

/**
 * The metadata of a hybrid image (CHPE), borrowed from the binary: {@link
 * CHPEMetadataARM64} for ARM64EC and ARM64X images, {@link CHPEMetadataX86} for x86
 * ones. It stays usable after the {@link LoadConfiguration} that gave it is destroyed.
 */
public abstract class CHPEMetadata implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  protected long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  /**
   * The constructor of the two kinds of metadata, which only the bridge calls, over the native
   * handle {@code impl}: the classes are not for extending outside this API.
   */
  protected CHPEMetadata(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** The metadata's version, its 32 bits unchanged. */
  public native int getVersion();

  /**
   * Frees this object's handle, at once; the metadata itself is its binary's. Later calls do
   * nothing, and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.pe.CHPEMetadataARM64[version 2]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format(
        "%s[version %d]", getClass().getName(), Integer.toUnsignedLong(getVersion()));
  }

  @Override
  public void close() {
    destroy();
  }
}
