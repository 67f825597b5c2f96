package quor.internal;

import java.lang.ref.PhantomReference;
import java.lang.ref.ReferenceQueue;

/**
 * The safety net behind every object that owns a native one: an object that is never
 * destroyed has its native object freed by the cleaner thread once it is unreachable.
 * {@code destroy()} (or {@code close()}) stays the way to free it, at once and in a
 * known order; the native object is freed exactly once, by whichever comes first.
 *
 * <p>Each such object has a phantom reference of its own (a tracker), which the bridge
 * holds in a Java array until {@code destroy()} lets go of it: a destroyed object then
 * leaves nothing for the collector, and a live one costs it what any Java object in an
 * array costs (a JNI global reference would be a root that every collection scans).
 *
 * <p>An object borrowed from another (a relocation from its binary) owns nothing
 * native: the bridge gives it no handle and sets its {@code owner} field to the object
 * whose native memory it reads, which so stays reachable while the borrower is. The
 * bridge then keeps that owner's native object until it is unreachable, even past its
 * {@code destroy()}: a borrower is never left reading freed memory.
 *
 * <p>Not an API: only the constructors of the {@code quor} classes call it, while the
 * bridge makes the object.
 */
public final class Cleanup {
  static {
    quor.Loader.load();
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
   * Gives {@code object}, made by the bridge over {@code impl}, its tracker. Does
   * nothing for a borrowed object, nor for a handle the bridge is not giving to a new
   * object right now.
   */
  public static void track(Object object, long impl) {
    if (impl == 0 || (impl & BORROWED) != 0) {
      return;
    }
    Tracker tracker = new Tracker(object, impl);
    tracker.ticket = claim(impl, tracker);
  }

  /**
   * How many destroyed objects wait for the collector to find them unreachable: those
   * whose native memory something borrowed. For tests that wait for their release.
   */
  public static native long awaitingCollection();

  /**
   * The safety net of one object: the collector queues it once the object is
   * unreachable, while the bridge still holds it.
   */
  private static final class Tracker extends PhantomReference<Object> {
    private final long handle;
    /** Where the bridge holds it (0: nowhere). */
    private long ticket;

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
        Tracker tracker = (Tracker) UNREACHABLE.remove();
        release(tracker, tracker.handle, tracker.ticket);
      } catch (InterruptedException | RuntimeException | Error e) {
        // the next round
      }
    }
  }

  /**
   * Holds {@code tracker} for the object the bridge is making over {@code handle},
   * until that object is destroyed or released; gives a ticket saying where, or 0 for
   * any other handle.
   */
  private static native long claim(long handle, Tracker tracker);

  /**
   * Frees what the unreachable object's handle holds, if {@code tracker} still follows
   * it from where {@code ticket} says.
   */
  private static native void release(Tracker tracker, long handle, long ticket);
}
