package quor.hostile;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Many Java threads at once through the whole Java API, in a fresh JVM: all start
 * together, so the first uses of every cached class, method and field identifier
 * race; each parses, walks and destroys its own objects of the real files of every
 * format and builds and writes debug information to a file of its own, round after
 * round, while native threads that the JVM does not know log
 * through QUOR's logger. Afterwards the native heap must be where it was after the
 * warm-up rounds.
 *
 * <pre>
 *   Stress [--threads N] [--rounds R] [--leak-bound BYTES]
 * </pre>
 */
public final class Stress {
  private static final String NATIVE_TEXT = "from a native thread";
  private static final long TIMEOUT_MINUTES = 60;

  private Stress() {}

  public static void main(String[] args) throws Exception {
    int threads = 16, rounds = 20;
    long leakBound = 512 << 10;
    for (int i = 0; i + 1 < args.length; i += 2) {
      long value = Long.decode(args[i + 1]);
      switch (args[i]) {
        case "--threads": threads = (int) value; break;
        case "--rounds": rounds = (int) value; break;
        case "--leak-bound": leakBound = value; break;
        default: throw new IllegalArgumentException("unknown option " + args[i]);
      }
    }
    Path root = Files.createDirectories(Path.of(System.getProperty("quor.test.work")));
    Path work = Files.createTempDirectory(root, "stress-");
    List<Path> seeds = SeedFiles.make(work);
    // Finds the classes but makes no native call: the threads make the first ones.
    Api api = Api.discover();

    int warmRounds = Math.max(1, rounds / 5);
    CyclicBarrier start = new CyclicBarrier(threads + 1);
    // After the warm-up rounds the workers wait here while the heap is measured.
    CyclicBarrier warmed = new CyclicBarrier(threads + 1);
    CountDownLatch done = new CountDownLatch(threads);
    List<Exerciser> exercisers = new ArrayList<>();
    AtomicLong unexpected = new AtomicLong();
    final int allRounds = rounds;
    for (int t = 0; t < threads; ++t) {
      Exerciser exerciser = new Exerciser(api, work.resolve("debug-" + t + ".elf"));
      exercisers.add(exerciser);
      Thread worker = new Thread(() -> {
        try {
          start.await();
          for (int round = 0; round < allRounds; ++round) {
            if (round == warmRounds) {
              warmed.await(); // arrived: the heap is measured now
              warmed.await(); // measured: go on
            }
            for (Path file : seeds) exerciser.run(file.toString());
          }
        } catch (Throwable e) {
          e.printStackTrace();
          unexpected.incrementAndGet();
        } finally {
          done.countDown();
        }
      }, "stress-" + t);
      worker.start();
    }
    int mark = ghidra.util.Msg.mark();
    start.await();
    // The logging threads take part from the first calls on.
    quor.testing.Probe.logFromNativeThreads(4, 50, NATIVE_TEXT);
    if (warmRounds < rounds) warmed.await(TIMEOUT_MINUTES, TimeUnit.MINUTES);
    long before = NativeMemory.settled();
    if (warmRounds < rounds) warmed.await(TIMEOUT_MINUTES, TimeUnit.MINUTES);
    quor.testing.Probe.logFromNativeThreads(4, 50, NATIVE_TEXT);
    if (!done.await(TIMEOUT_MINUTES, TimeUnit.MINUTES)) {
      System.out.println("FAIL: the threads did not end in " + TIMEOUT_MINUTES + " minutes");
      System.exit(1);
    }
    long growth = NativeMemory.growthSince(before, leakBound);

    long calls = 0;
    int faults = 0;
    for (Exerciser e : exercisers) {
      calls += e.calls();
      for (String fault : e.faults()) {
        if (faults++ < 50) System.out.println("FAULT: " + fault);
      }
    }
    // What every thread wrote last must be sound DWARF.
    String dwarfdump = System.getProperty("quor.test.dwarfdump", "");
    int unsound = 0;
    for (int t = 0; t < threads && !dwarfdump.isEmpty() && DwarfBuild.available(); ++t) {
      Path written = work.resolve("debug-" + t + ".elf");
      Process verify = new ProcessBuilder(dwarfdump, "--verify", written.toString())
                           .redirectErrorStream(true)
                           .redirectOutput(work.resolve("verify-" + t + ".log").toFile())
                           .start();
      if (!verify.waitFor(5, TimeUnit.MINUTES) || verify.exitValue() != 0) {
        System.out.println("FAULT: llvm-dwarfdump --verify fails on " + written);
        ++unsound;
      }
    }
    long logged = ghidra.util.Msg.since(mark)
                      .stream()
                      .filter(r -> String.valueOf(r.message).startsWith(NATIVE_TEXT))
                      .count();
    System.out.printf("%d threads x %d rounds x %d files, %d calls; %d records from native threads;"
            + " native heap %+d bytes after the warm-up%n",
        threads, rounds, seeds.size(), calls, logged, growth);
    System.out.print("accepted (thread 0):\n" + exercisers.get(0).summary());
    boolean failed = faults > 0 || unexpected.get() > 0 || unsound > 0;
    if (logged != 2 * 4 * 50) {
      System.out.println("FAIL: " + logged + " records from the native threads, not " + 2 * 4 * 50);
      failed = true;
    }
    if (growth > leakBound) {
      System.out.println(
          "FAIL: the native heap grew by " + growth + " bytes (bound " + leakBound + ")");
      failed = true;
    }
    if (failed) System.exit(1);
    System.out.println("OK");
    Mutants.deleteTree(work);
  }
}
