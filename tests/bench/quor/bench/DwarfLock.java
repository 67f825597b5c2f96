package quor.bench;

/**
 * Whether the DWARF models made from now on take their lock
 * (libquor-bench-dwarf-lock.so, test-only): DwarfBench builds one kind beside the
 * other to measure what the lock costs a thread that has the model to itself.
 */
final class DwarfLock {
  static {
    System.load(System.getProperty("quor.bench.dwarf.lock"));
  }

  private DwarfLock() {}

  static native void serialiseNewModels(boolean on);
}
