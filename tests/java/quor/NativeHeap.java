package quor;

import static org.junit.jupiter.api.Assertions.assertTrue;

import quor.testing.Probe;

/** Leak checks on the native heap of the test JVM. */
final class NativeHeap {
  private NativeHeap() {}

  private static final long LIMIT = 512 * 1024;
  private static final int WINDOWS = 20;

  /**
   * Runs {@code round} twice to warm up the JVM's own native allocations, then five
   * times more, and fails when the native heap grew by 512 KiB or more over those.
   * The JVM's own threads allocate from the same heap meanwhile: on a loaded machine
   * the JIT compilers are still compiling the round's code for a second or more, and
   * keep their arenas until a periodic cleaner frees them. A leak grows the heap in
   * every window of five rounds, their work only while it lasts; so up to twenty
   * windows are measured and the first that stays under the limit passes.
   */
  static void assertRoundsDoNotGrow(Runnable round) {
    round.run();
    round.run();
    long least = Long.MAX_VALUE;
    for (int window = 0; window < WINDOWS && least >= LIMIT; window++) {
      long before = Probe.mallocInUse();
      for (int i = 0; i < 5; i++) {
        round.run();
      }
      least = Math.min(least, Probe.mallocInUse() - before);
    }
    assertTrue(least < LIMIT,
        "native heap grew by " + least + " bytes or more in each of " + WINDOWS
            + " windows of five rounds");
  }
}
