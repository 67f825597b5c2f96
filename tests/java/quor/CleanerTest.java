package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BooleanSupplier;
import org.junit.jupiter.api.Test;
import quor.elf.Binary;
import quor.elf.Relocation;
import quor.testing.Files;
import quor.testing.MachOFiles;
import quor.testing.PeFiles;

/**
 * The safety net behind every native object: what is never closed is freed once it
 * is unreachable, what is destroyed is freed at once, and what is borrowed keeps its
 * owner alive while it is in use.
 */
class CleanerTest {
  /** No wait for the collector may take longer than this. */
  private static final long DEADLINE_NANOS = 60L * 1_000_000_000L;

  /**
   * Runs the collector until `done` holds (the cleaner thread frees, after the
   * collector found the objects unreachable); false at the deadline.
   */
  static boolean collectUntil(BooleanSupplier done) {
    long start = System.nanoTime();
    while (!done.getAsBoolean()) {
      if (System.nanoTime() - start > DEADLINE_NANOS) return false;
      System.gc();
      Thread.onSpinWait();
    }
    return true;
  }

  /** Objects of every kind made and dropped without close: parses, iterators, borrowed records. */
  private static void parseAndForget(String path) {
    Binary binary = Binary.parse(path);
    Binary.RelocationsIterator it = binary.getRelocations();
    for (int i = 0; i < 10 && it.hasNext(); i++) {
      assertNotNull(it.next());
    }
    quor.macho.FatBinary.parse(path); // null: not Mach-O
    try (Binary closed = Binary.parse(path)) {
      assertNotNull(closed.getRelocations()); // the iterator is never closed
    }
  }

  /** What a leak of the parses below would grow by at the least; noise stays far under it. */
  private static final long LEAK = 16L << 20;

  @Test
  void manyParsesNeverClosedLeaveTheNativeHeapFlat() {
    parseAndForget(Files.libjvm()); // the JVM's and the bridge's first allocations
    System.gc();
    long before = quor.testing.Probe.mallocInUse();
    for (int i = 0; i < 30; i++) {
      parseAndForget(Files.libjvm());
      System.gc();
    }
    // Each parse of libjvm.so holds megabytes natively: 30 forgotten ones are far above LEAK.
    boolean flat = collectUntil(() -> quor.testing.Probe.mallocInUse() - before < LEAK);
    assertTrue(flat, "the native heap grew by " + (quor.testing.Probe.mallocInUse() - before)
            + " bytes over 30 parses never closed");
  }

  @Test
  void destroyFreesAtOnceWithoutTheCollector() {
    try (Binary binary = Binary.parse(Files.systemElf())) {
      Runnable batch = () -> {
        for (int i = 0; i < 200_000; i++) {
          binary.getRelocations().destroy();
        }
      };
      batch.run(); // the JIT compiles the loop
      long before = quor.testing.Probe.mallocInUse();
      batch.run();
      long growth = quor.testing.Probe.mallocInUse() - before;
      // 200,000 iterator handles left for the collector to find would hold over 9 MB.
      assertTrue(growth < (2L << 20), "the native heap grew by " + growth + " bytes");
    }
  }

  @Test
  void aBorrowedIteratorKeepsItsUnreachableOwnerAliveAndWorking() {
    List<Long> expected = new ArrayList<>();
    try (Binary binary = Binary.parse(Files.systemElf());
         Binary.RelocationsIterator it = binary.getRelocations()) {
      while (it.hasNext()) {
        try (Relocation r = it.next()) {
          expected.add(r.getAddress());
        }
      }
    }
    assertTrue(expected.size() > 100, "relocations: " + expected.size());

    Binary owner = Binary.parse(Files.systemElf());
    WeakReference<Binary> ownerRef = new WeakReference<>(owner);
    Binary.RelocationsIterator it = owner.getRelocations();
    owner = null;
    // With nothing else holding the binary, the collector would clear it now; the
    // iterator's hold keeps it (and so its relocations) alive.
    for (int i = 0; i < 5; i++) {
      System.gc();
    }
    assertNotNull(ownerRef.get(), "the owner of a live iterator was collected");
    List<Long> read = new ArrayList<>();
    while (it.hasNext()) {
      read.add(it.next().getAddress()); // each relocation dropped without close
    }
    assertEquals(expected, read);

    // Once the iterator is gone too, the owner can go.
    it = null;
    assertTrue(collectUntil(() -> ownerRef.get() == null), "the owner stayed reachable");
    assertNull(ownerRef.get());
  }

  @Test
  void aBorrowedRecordKeepsWhatItCameFromAliveAndWorking() {
    long expected;
    try (Binary binary = Binary.parse(Files.systemElf());
         Binary.RelocationsIterator it = binary.getRelocations()) {
      expected = it.next().getAddress();
    }
    Binary owner = Binary.parse(Files.systemElf());
    WeakReference<Binary> ownerRef = new WeakReference<>(owner);
    Binary.RelocationsIterator it = owner.getRelocations();
    Relocation first = it.next();
    owner = null;
    it = null;
    // The relocation holds its iterator, which holds the binary: neither is cleaned.
    for (int i = 0; i < 5; i++) {
      System.gc();
    }
    assertNotNull(ownerRef.get(), "the owner of a live relocation was collected");
    assertEquals(expected, first.getAddress());

    first = null;
    assertTrue(collectUntil(() -> ownerRef.get() == null), "the owner stayed reachable");
  }

  /** Owners of a list walk it in a for-each loop; the loop's iterators go to the cleaner thread. */
  @Test
  void forEachLoopsWalkTheListsTheirOwnersHold() {
    String fat = MachOFiles.require("arm64-x86_64.fat");
    try (Binary binary = Binary.parse(Files.systemElf());
         Binary.RelocationsIterator it = binary.getRelocations();
         quor.macho.FatBinary images = quor.macho.FatBinary.parse(fat)) {
      List<Long> walked = new ArrayList<>();
      for (Relocation r : binary.relocations()) {
        walked.add(r.getAddress());
      }
      List<Long> iterated = new ArrayList<>();
      while (it.hasNext()) {
        iterated.add(it.next().getAddress());
      }
      assertEquals(iterated, walked);
      int slices = 0;
      for (quor.macho.Binary image : images) {
        assertNotNull(image.getHeader());
        slices++;
      }
      assertEquals(2, slices);
    }
    String pe = PeFiles.require("arm64-functions");
    try (quor.pe.Binary binary = quor.pe.Binary.parse(pe)) {
      int entries = 0;
      for (quor.pe.ExceptionInfo e : binary.exceptions()) {
        entries++;
      }
      assertEquals(PeFiles.number("arm64-functions", "entries"), entries);
    }
  }

  @Test
  void aDestroyedObjectIsNotFreedAgainByTheCleaner() {
    // Destroyed first, then unreachable: the cleaner thread finds nothing to free,
    // also when later objects got the same addresses. A second free corrupts the
    // heap, which the sanitizer build reports and glibc aborts on.
    List<WeakReference<Object>> dropped = new ArrayList<>();
    for (int i = 0; i < 50; i++) {
      Binary binary = Binary.parse(Files.systemElf());
      Binary.RelocationsIterator it = binary.getRelocations();
      Relocation first = it.next();
      first.destroy();
      it.destroy();
      binary.destroy();
      binary.destroy();
      dropped.add(new WeakReference<>(binary));
      dropped.add(new WeakReference<>(it));
      dropped.add(new WeakReference<>(first));
    }
    assertTrue(collectUntil(() -> dropped.stream().allMatch(r -> r.get() == null)));
    // The heap is still sound: a whole walk of a new parse.
    try (Binary binary = Binary.parse(Files.systemElf());
         Binary.RelocationsIterator it = binary.getRelocations()) {
      int count = 0;
      for (; it.hasNext(); count++) {
        it.next().close();
      }
      assertTrue(count > 100);
    }
  }
}
