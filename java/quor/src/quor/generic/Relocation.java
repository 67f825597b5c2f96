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

  protected Relocation(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** Address of the patched field (unsigned). */
  public native long getAddress();

  /** Width of the patched field, in bits. */
  public native int getSize();

  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
