package quor;

import java.lang.ref.Cleaner;

/**
 * The safety net behind every object that wraps a native one: an object that is never
 * destroyed has its native object freed by a {@link Cleaner} once it is unreachable.
 * {@code destroy()} (or {@code close()}) stays the way to free it, at once and in a
 * known order; the native object is freed exactly once, by whichever comes first.
 * An object borrowed from another (a relocation from its binary) owns nothing native:
 * the bridge gives it no handle (its {@code impl} is tagged) and sets its
 * {@code owner} field, so that no owner is cleaned while something borrowed from it is
 * in use. It needs no Cleaner.
 *
 * <p>Only the constructors of this package's classes call it, while the bridge
 * makes the object.
 */
public final class Cleanup {
  static {
    Loader.load();
  }

  /** One thread for every object: the Cleaner's actions only free native memory. */
  private static final Cleaner CLEANER = Cleaner.create();

  private Cleanup() {}

  /** The low bit of the {@code impl} of a borrowed object, which has no handle. */
  private static final long BORROWED = 1;

  /**
   * Registers {@code object}, made by the bridge over {@code handle}, with the Cleaner.
   * Does nothing for a borrowed object, nor for a handle the bridge is not giving to a
   * new object right now.
   */
  public static void track(Object object, long handle) {
    if ((handle & BORROWED) != 0) {
      return;
    }
    Object owner = claim(handle);
    if (owner != null) {
      CLEANER.register(object, new Release(handle, owner));
    }
  }

  /**
   * What the Cleaner runs: holds no reference to the object, only its handle, and
   * the object's owner (or this class, for an object that borrows nothing), which
   * stays reachable until the object is cleaned.
   */
  private record Release(long handle, Object owner) implements Runnable {
    @Override
    public void run() {
      release(handle);
    }
  }

  /**
   * The owner of the object the bridge is making over {@code handle} (this class when
   * it borrows nothing); null, and nothing to register, for any other handle.
   */
  private static native Object claim(long handle);

  private static native void release(long handle);
}
