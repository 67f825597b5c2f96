package quor.pe;

/**
 * One entry of a PE image's exception table (its function table), borrowed from the
 * binary: a {@link RuntimeFunctionX64}, or an ARM64 entry ({@code
 * quor.pe.aarch64.PackedFunction}, {@code quor.pe.aarch64.UnpackedFunction}). It stays
 * usable after the iterator that gave it is destroyed, not after the binary.
 */
public abstract class ExceptionInfo implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  protected long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  /**
   * The constructor of the kinds of entry, which only the bridge calls, over the native handle
   * {@code impl}: the classes are not for extending outside this API.
   */
  protected ExceptionInfo(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** The RVA of the function the entry describes, its 32 bits unchanged. */
  public native int getRVA();

  /** The file offset of the entry itself, its 32 bits unchanged. */
  public native int getOffset();

  /**
   * Frees this object's handle, at once; the entry itself is its binary's. Later calls do nothing,
   * and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.pe.RuntimeFunctionX64[RVA 0x1000, file offset 0x400]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format(
        "%s[RVA 0x%x, file offset 0x%x]", getClass().getName(), getRVA(), getOffset());
  }

  @Override
  public void close() {
    destroy();
  }
}
