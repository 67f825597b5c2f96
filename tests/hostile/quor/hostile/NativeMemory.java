package quor.hostile;

/** The bytes the native heap holds (mallinfo2 through the probe library), after a full GC. */
final class NativeMemory {
  private NativeMemory() {}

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
}
