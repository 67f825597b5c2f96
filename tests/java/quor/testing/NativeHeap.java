package quor.testing;

import static org.junit.jupiter.api.Assertions.assertTrue;

import quor.testing.Probe;

/** Leak checks on the native heap of the test JVM. */
public final class NativeHeap {
  private NativeHeap() {}

  /** No wait for the collector may take longer than this. */
  private static final long DEADLINE_NANOS = 60L * 1_000_000_000L;

  /**
   * Runs the collector until every destroyed object whose native memory was lent (a
   * binary walked, say) was found unreachable and freed by the cleaner thread, or the
   * deadline passed.
   */
  public static void collectDestroyed() {
    long start = System.nanoTime();
    while (quor.internal.Cleanup.awaitingCollection() > 0
        && System.nanoTime() - start < DEADLINE_NANOS) {
      System.gc();
      Thread.onSpinWait();
    }
  }

  /**
   * Attempts at a quiet measurement; a leak grows the heap in every one of them. On a
   * machine loaded to 30, three and even five attempts in a row grew while the JIT
   * compilers kept working on the round's code; a passing attempt ends the loop.
   */
  private static final int ATTEMPTS = 20;

  /**
   * Runs {@code round} twice to warm up the JVM's own native allocations, then five
   * times more, and fails when the native heap grew by 512 KiB or more over those in
   * each of twenty attempts. The JVM allocates natively too, at times of its own (the
   * JIT compilers' arenas, on their own threads): one attempt can grow by megabytes
   * without any leak, but not every one, while a leaked handle per parse grows all.
   */
  public static void assertRoundsDoNotGrow(Runnable round) {
    round.run();
    round.run();
    long smallest = Long.MAX_VALUE;
    for (int attempt = 0; attempt < ATTEMPTS && smallest >= 512 * 1024; attempt++) {
      collectDestroyed();
      long before = Probe.mallocInUse();
      for (int i = 0; i < 5; i++) {
        round.run();
      }
      collectDestroyed();
      smallest = Math.min(smallest, Probe.mallocInUse() - before);
    }
    assertTrue(smallest < 512 * 1024, "native heap grew by at least " + smallest + " bytes");
  }
}
