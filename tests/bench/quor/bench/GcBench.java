package quor.bench;

import java.lang.management.GarbageCollectorMXBean;
import java.lang.management.ManagementFactory;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;

/**
 * What live objects of the bridge cost the collector: the mean pause of a young
 * collection while N DWARF functions are alive (never destroyed, each followed by its
 * safety net), beside the same with N plain Java objects of the wrapper's size alive.
 * Both live sets are promoted first; then the same garbage is made and collected.
 * With a young generation of a fixed size, so that each collection finds the same
 * room: JAVA_TOOL_OPTIONS=-Xmn256m bin/quor-bench gc [N] [ELF FILE].
 */
final class GcBench {
  /** Garbage made while the pauses are measured. */
  private static final long GARBAGE_BYTES = 8000L << 20;

  private GcBench() {}

  /** As big as a wrapper: an object with one long. */
  private static final class Plain {
    @SuppressWarnings("unused")
    private final long impl;

    Plain(long impl) {
      this.impl = impl;
    }
  }

  private static volatile Object sink;

  /** Young collections while GARBAGE_BYTES of short-lived arrays are made: {count, ms}. */
  private static long[] youngCollections() {
    long count = 0;
    long millis = 0;
    for (GarbageCollectorMXBean gc : ManagementFactory.getGarbageCollectorMXBeans()) {
      if (gc.getName().contains("Young")) {
        count -= gc.getCollectionCount();
        millis -= gc.getCollectionTime();
      }
    }
    for (long made = 0; made < GARBAGE_BYTES; made += 4096) {
      sink = new byte[4096 - 16];
    }
    for (GarbageCollectorMXBean gc : ManagementFactory.getGarbageCollectorMXBeans()) {
      if (gc.getName().contains("Young")) {
        count += gc.getCollectionCount();
        millis += gc.getCollectionTime();
      }
    }
    return new long[] {count, millis};
  }

  private static double meanPause(String what, Object live) {
    System.gc(); // the live set to the old generation
    long[] young = youngCollections();
    double mean = young[0] == 0 ? 0 : (double) young[1] / young[0];
    System.out.printf("%-52s %6.2f ms a young collection (%d of them)%n", what, mean, young[0]);
    sink = live;
    return mean;
  }

  static void run(int count, String elf) {
    Plain[] plain = new Plain[count];
    for (int i = 0; i < count; i++) {
      plain[i] = new Plain(i);
    }
    double plainPause = meanPause(count + " plain Java objects alive", plain);
    plain = null;
    sink = null;

    try (quor.elf.Binary binary = quor.elf.Binary.parse(elf);
         Editor editor = Editor.forBinary(binary);
         CompilationUnit unit = editor.createCompilationUnit()) {
      Function[] functions = new Function[count];
      for (int i = 0; i < count; i++) {
        functions[i] = unit.createFunction("f");
      }
      double bridgePause = meanPause(count + " DWARF functions alive", functions);
      System.out.printf("ratio: %.2fx%n", plainPause == 0 ? 0 : bridgePause / plainPause);
      for (Function f : functions) {
        f.destroy();
      }
    }
    sink = null;
  }
}
