package quor;

import java.lang.ref.PhantomReference;
import java.lang.ref.ReferenceQueue;

/**
 * The safety net behind every object that owns a native one: an object that is never
 * destroyed has its native object freed by the cleaner thread once it is unreachable.
 * {@code destroy()} (or {@code close()}) stays the way to free it, at once and in a
 * known order; the native object is freed exactly once, by whichever comes first.
 *
 * <p>Each such object has a phantom reference of its own (a tracker), which
 * {@code destroy()} drops. A {@link java.lang.ref.Cleaner} would do the same work,
 * but its registration can only be dropped by running its action, from Java: every
 * destroyed object would stay registered until the collector found it unreachable, and
 * the collector would copy and process millions of them in a long build.
 *
 * <p>An object borrowed from another (a relocation from its binary) owns nothing
 * native: the bridge gives it no handle (its {@code impl} is tagged) and sets its
 * {@code owner} field, so that no owner is freed while something borrowed from it is
 * in use. It needs no tracker. An iterator owns its position, and its tracker holds
 * its owner.
 *
 * <p>Only the constructors of this package's classes call it, while the bridge
 * makes the object.
 */
public final class Cleanup {
  static {
    Loader.load();
  }

  /** The low bit of the {@code impl} of a borrowed object, which has no handle. */
  private static final long BORROWED = 1;

  /** Where the collector puts the tracker of an object that became unreachable. */
  private static final ReferenceQueue<Object> UNREACHABLE = new ReferenceQueue<>();

  static {
    Thread cleaner = new Thread(Cleanup::releaseUnreachable, "quor-cleaner");
    cleaner.setDaemon(true);
    cleaner.setContextClassLoader(null); // it loads nothing, and holds no loader alive
    cleaner.start();
  }

  private Cleanup() {}

  /**
   * Gives {@code object}, made by the bridge over {@code handle}, its tracker. Does
   * nothing for a borrowed object, nor for a handle the bridge is not giving to a new
   * object right now.
   */
  public static void track(Object object, long handle) {
    if ((handle & BORROWED) != 0) {
      return;
    }
    claim(handle, new Tracker(object, handle));
  }

  /**
   * The safety net of one object: the collector queues it once the object is
   * unreachable. The bridge holds it until the object is destroyed, when it lets go:
   * from then on it is garbage like any other, which the collector never queues, so
   * an object destroyed early costs the collector nothing more.
   */
  private static final class Tracker extends PhantomReference<Object> {
    private final long handle;

    /** Set by the bridge: what the object borrows from, reachable until it is released. */
    @SuppressWarnings("unused")
    private Object owner;

    Tracker(Object object, long handle) {
      super(object, UNREACHABLE);
      this.handle = handle;
    }
  }

  /**
   * The cleaner thread: frees the handle of every tracked object found unreachable.
   * Nothing stops it while the JVM runs, an interrupt or an error of one round
   * included: the next object would otherwise never be freed.
   */
  private static void releaseUnreachable() {
    while (true) {
      try {
        release(((Tracker) UNREACHABLE.remove()).handle);
      } catch (InterruptedException | RuntimeException | Error e) {
        // the next round
      }
    }
  }

  /**
   * Takes {@code tracker} for the object the bridge is making over {@code handle},
   * holding it until that object is destroyed or released; nothing for any other
   * handle.
   */
  private static native void claim(long handle, Tracker tracker);

  /** Releases what the unreachable object's handle still holds, and frees it. */
  private static native void release(long handle);
}
