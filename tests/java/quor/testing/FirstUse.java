package quor.testing;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;

/**
 * Run in a fresh JVM by {@link FirstUseTest}: {@code FirstUse THREADS SEED}. THREADS
 * threads, released together, each make the first use of a different class with
 * natives (its initialisation loads the bridge), before anything else touched the
 * bridge. Exits 0 when every thread finished and the bridge then answers; prints a
 * thread dump and exits 3 when the threads did not finish in time.
 */
public final class FirstUse {
  private FirstUse() {}

  /** Far beyond what loading the bridge takes on a loaded machine. */
  private static final long JOIN_TIMEOUT_SECONDS = 60;

  public static void main(String[] args) throws Exception {
    int threads = Integer.parseInt(args[0]);
    List<Class<?>> classes = new ArrayList<>(QuorJar.classesWithNatives());
    Collections.shuffle(classes, new Random(Long.parseLong(args[1])));

    CyclicBarrier start = new CyclicBarrier(threads);
    AtomicReference<Throwable> failure = new AtomicReference<>();
    List<Thread> workers = new ArrayList<>();
    for (int i = 0; i < threads; i++) {
      String name = classes.get(i % classes.size()).getName();
      Thread t = new Thread(() -> {
        try {
          start.await();
          Class.forName(name, true, FirstUse.class.getClassLoader());
        } catch (Throwable e) {
          failure.compareAndSet(null, e);
        }
      }, "first-use-" + name);
      t.setDaemon(true);
      workers.add(t);
      t.start();
    }
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(JOIN_TIMEOUT_SECONDS);
    for (Thread t : workers) {
      t.join(Math.max(1, TimeUnit.NANOSECONDS.toMillis(deadline - System.nanoTime())));
      if (t.isAlive()) {
        System.out.println("FirstUse: " + t.getName() + " did not finish; thread dump:");
        // Not the management beans: loading their native library would wait for the
        // library lock that a thread stuck in loading the bridge holds.
        for (Map.Entry<Thread, StackTraceElement[]> e : Thread.getAllStackTraces().entrySet()) {
          System.out.println("\"" + e.getKey().getName() + "\" " + e.getKey().getState());
          for (StackTraceElement frame : e.getValue()) {
            System.out.println("\tat " + frame);
          }
        }
        System.out.flush();
        Runtime.getRuntime().halt(3);
      }
    }
    if (failure.get() != null) {
      failure.get().printStackTrace(System.out);
      System.exit(1);
    }
    if (quor.Utils.getVersion() == null) {
      System.out.println("FirstUse: the bridge does not answer after loading");
      System.exit(1);
    }
    System.out.println("FirstUse: " + threads + " threads finished");
  }
}
