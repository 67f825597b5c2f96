package quor.hostile;

/** The bytes the native heap holds (mallinfo2 through the probe library), after a full GC. */
final class NativeMemory {
  private NativeMemory() {}

  /** No wait for the cleaner thread may take longer than this. */
  private static final long DEADLINE_NANOS = 60L * 1_000_000_000L;

  static long settled() {
    // Objects that wrap nothing native hold no memory there; the GC runs so that
    // whatever the JVM frees with Java objects (buffers, class data) is gone too.
    long least = Long.MAX_VALUE;
    for (int i = 0; i < 3; ++i) {
      System.gc();
      least = Math.min(least, quor.testing.Probe.mallocInUse());
    }
    return least;
  }

  /**
   * How far the native heap grew since {@code before}, once within {@code bound} or at
   * the deadline. An object never destroyed is freed by the cleaner thread once the
   * collector found it unreachable: the collector runs until that thread has caught
   * up.
   */
  static long growthSince(long before, long bound) {
    long start = System.nanoTime();
    long growth = settled() - before;
    while (growth > bound && System.nanoTime() - start < DEADLINE_NANOS) {
      Thread.onSpinWait();
      growth = Math.min(growth, settled() - before);
    }
    return growth;
  }
}
