package quor.bench;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;

/**
 * What threads gain: the DWARF build of {@link DwarfBench} and a parse and relocation
 * walk of an ELF file, each on 1 thread and on 4 threads at once (one editor, one
 * binary each), in calls per second in all; the 4 threads' rate is set beside the one
 * thread's. Run it on at least 4 cores:
 * bin/quor-bench threads [FUNCTIONS] [ELF FILE FOR THE EDITOR] [ELF FILE TO WALK].
 */
final class ThreadsBench {
  private static final int THREADS = 4;
  private static final int ROUNDS = 3;

  private ThreadsBench() {}

  /** One thread's share of a measurement: the calls it made. */
  private interface Work {
    long run();
  }

  /**
   * The best rate, in calls per second in all, of `threads` threads each doing `work`:
   * the calls of all over the time from the first start to the last end.
   */
  private static double rate(int threads, Work work) throws Exception {
    double best = 0;
    for (int round = 0; round < ROUNDS; round++) {
      CyclicBarrier start = new CyclicBarrier(threads);
      long[] calls = new long[threads];
      long[] began = new long[threads];
      long[] ended = new long[threads];
      List<Thread> workers = new ArrayList<>();
      for (int i = 0; i < threads; i++) {
        int index = i;
        Thread t = new Thread(() -> {
          try {
            start.await();
            began[index] = System.nanoTime();
            calls[index] = work.run();
            ended[index] = System.nanoTime();
          } catch (Exception e) {
            throw new IllegalStateException(e);
          }
        });
        t.start();
        workers.add(t);
      }
      for (Thread t : workers) {
        t.join();
      }
      long first = Long.MAX_VALUE;
      long last = Long.MIN_VALUE;
      long total = 0;
      for (int i = 0; i < threads; i++) {
        first = Math.min(first, began[i]);
        last = Math.max(last, ended[i]);
        total += calls[i];
      }
      best = Math.max(best, total / ((last - first) / 1e9));
    }
    return best;
  }

  private static void report(String what, Work work) throws Exception {
    double one = rate(1, work);
    double four = rate(THREADS, work);
    System.out.printf("%-44s %8.2f M calls/s on 1 thread %8.2f M on %d   %5.2fx%n", what,
        one / 1e6, four / 1e6, THREADS, four / one);
  }

  static void run(long functions, String elf, String walked) throws Exception {
    System.out.println("threads: " + Runtime.getRuntime().availableProcessors() + " cores");
    report("DWARF build, " + functions + " functions an editor", () -> {
      try (quor.elf.Binary binary = quor.elf.Binary.parse(elf);
           Editor editor = Editor.forBinary(binary);
           CompilationUnit unit = editor.createCompilationUnit()) {
        DwarfBench.build(unit, functions);
      }
      return functions * DwarfBench.CALLS_PER_FUNCTION;
    });
    report("ELF parse and relocation walk", () -> {
      long calls = 0;
      for (int i = 0; i < 5; i++) {
        try (quor.elf.Binary binary = quor.elf.Binary.parse(walked);
             quor.elf.Binary.RelocationsIterator it = binary.getRelocations()) {
          calls += 3; // parse, getRelocations, destroy
          while (it.hasNext()) {
            quor.elf.Relocation r = it.next();
            r.getAddress();
            r.destroy();
            calls += 4;
          }
        }
      }
      return calls;
    });
  }
}
