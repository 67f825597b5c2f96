package quor.testing;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;

/** Work on several threads released together, with bounded waits. */
public final class Threads {
  private Threads() {}

  /** What one thread does; `thread` is its index. */
  @FunctionalInterface
  public interface Work {
    void run(int thread) throws Exception;
  }

  /** Runs `work` on `threads` threads released together; fails on any thread's failure. */
  public static void onThreads(int threads, Work work) throws Exception {
    CyclicBarrier together = new CyclicBarrier(threads);
    AtomicReference<Throwable> failure = new AtomicReference<>();
    List<Thread> started = new ArrayList<>();
    for (int t = 0; t < threads; t++) {
      final int index = t;
      Thread thread = new Thread(() -> {
        try {
          together.await(60, TimeUnit.SECONDS);
          work.run(index);
        } catch (Throwable e) {
          failure.compareAndSet(null, e);
          together.reset(); // wakes the others, which then fail too
        }
      });
      thread.setDaemon(true);
      started.add(thread);
      thread.start();
    }
    for (Thread thread : started) {
      thread.join(TimeUnit.SECONDS.toMillis(240));
      assertFalse(thread.isAlive(), "a thread did not finish");
    }
    assertNull(failure.get());
  }
}
