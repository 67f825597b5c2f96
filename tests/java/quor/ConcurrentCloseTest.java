package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;

import java.util.ArrayList;
import java.util.List;
import java.util.OptionalLong;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;
import quor.elf.Binary;
import quor.elf.Relocation;
import quor.testing.Files;

/** close()/destroy() is idempotent also when threads close one object at once. */
class ConcurrentCloseTest {
  private static final int THREADS = 8;
  private static final int ROUNDS = 500;

  /** The objects one round closes, in an order that keeps borrowers before owners. */
  private static final class Round {
    final Binary binary = Binary.parse(Files.systemElf());
    final Binary.RelocationsIterator iterator = binary.getRelocations();
    final Relocation relocation = iterator.next();
    final List<AutoCloseable> inOrder = List.of(relocation, iterator, binary);
  }

  @Test
  void eightThreadsClosingTheSameObjectsFreeEachOnce() throws Exception {
    List<Round> rounds = new ArrayList<>();
    for (int i = 0; i < ROUNDS; i++) {
      rounds.add(new Round());
      assertNotNull(rounds.get(i).relocation);
    }
    // Released together before each close, so that all threads race on one object.
    CyclicBarrier together = new CyclicBarrier(THREADS);
    AtomicReference<Throwable> failure = new AtomicReference<>();
    List<Thread> threads = new ArrayList<>();
    for (int t = 0; t < THREADS; t++) {
      Thread thread = new Thread(() -> {
        try {
          for (Round round : rounds) {
            for (AutoCloseable object : round.inOrder) {
              together.await(60, TimeUnit.SECONDS);
              object.close();
            }
          }
        } catch (Throwable e) {
          failure.compareAndSet(null, e);
          together.reset(); // wakes the others, which then fail too
        }
      });
      thread.setDaemon(true);
      threads.add(thread);
      thread.start();
    }
    for (Thread thread : threads) {
      thread.join(TimeUnit.SECONDS.toMillis(120));
      assertFalse(thread.isAlive(), "a closing thread did not finish");
    }
    assertNull(failure.get());
    for (Round round : rounds) {
      assertEquals(0, round.binary.getImageBase());
      assertEquals(OptionalLong.empty(), round.binary.offsetToVirtualAddress(0, 0));
      assertFalse(round.iterator.hasNext());
      assertEquals(0, round.relocation.getAddress());
    }
  }
}
