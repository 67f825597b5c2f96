package quor.generic;

/**
 * A place in the image that the loader patches; borrowed from its binary, which it
 * keeps alive (see {@link Binary} on threads and release). Releasing is as for
 * {@link Binary}: idempotent, also from several threads at once.
 */
public abstract class Relocation implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  protected long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  /**
   * The constructor of the format classes' relocations, which only the bridge calls, over the
   * native handle {@code impl}: the classes are not for extending outside this API.
   */
  protected Relocation(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** Address of the patched field (unsigned). */
  public native long getAddress();

  /** Width of the patched field, in bits. */
  public native int getSize();

  /**
   * Frees this object's handle, at once; the relocation itself is its binary's. Later calls do
   * nothing, and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.elf.Relocation[address 0x4010, size 64 bits]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format(
        "%s[address 0x%x, size %d bits]", getClass().getName(), getAddress(), getSize());
  }

  @Override
  public void close() {
    destroy();
  }
}
