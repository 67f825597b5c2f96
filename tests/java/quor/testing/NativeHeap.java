package quor.testing;

import static org.junit.jupiter.api.Assertions.assertTrue;

import quor.testing.Probe;

/** Leak checks on the native heap of the test JVM. */
public final class NativeHeap {
  private NativeHeap() {}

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
      long before = Probe.mallocInUse();
      for (int i = 0; i < 5; i++) {
        round.run();
      }
      smallest = Math.min(smallest, Probe.mallocInUse() - before);
    }
    assertTrue(smallest < 512 * 1024, "native heap grew by at least " + smallest + " bytes");
  }
}
