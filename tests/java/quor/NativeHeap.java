package quor;

import static org.junit.jupiter.api.Assertions.assertTrue;

import quor.testing.Probe;

/** Leak checks on the native heap of the test JVM. */
final class NativeHeap {
  private NativeHeap() {}

  /**
   * Runs {@code round} twice to warm up the JVM's own native allocations, then five
   * times more, and fails when the native heap grew by 512 KiB or more over those.
   */
  static void assertRoundsDoNotGrow(Runnable round) {
    round.run();
    round.run();
    long before = Probe.mallocInUse();
    for (int i = 0; i < 5; i++) {
      round.run();
    }
    long grown = Probe.mallocInUse() - before;
    assertTrue(grown < 512 * 1024, "native heap grew by " + grown + " bytes");
  }
}
