package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import quor.dwarf.Editor;
import quor.macho.FatBinary;
import quor.pe.CHPEMetadataARM64;
import quor.pe.ExceptionInfo;
import quor.testing.Files;
import quor.testing.MachOFiles;
import quor.testing.PeFiles;
import quor.testing.Threads;

/**
 * Every order of destroys along a chain of borrowers (a fat file, its iterator, a
 * slice, the slice's header; a PE binary, its load configuration, the code-integrity
 * record), each destroy on a thread of its own, with collections and new parses that
 * may take freed memory after each: a live object answers what it answered before,
 * a destroyed one its default, and once the chain is dropped the cleaner frees it.
 */
class DestroyOrderTest {
  /** One object of a chain, and what it answers. */
  private record Link(String name, AutoCloseable object, Supplier<List<Object>> read) {}

  private static Link link(String name, AutoCloseable object, Supplier<List<Object>> read) {
    return new Link(name, object, read);
  }

  /** Whether an editor can be made for `binary` (and it is destroyed at once). */
  private static boolean editsFor(quor.generic.Binary binary) {
    Editor editor = Editor.forBinary(binary);
    if (editor == null) return false;
    editor.destroy();
    return true;
  }

  /** Each chain from its root, as a user reaches it. */
  static Stream<Arguments> chains() {
    Supplier<List<Link>> fatSlice = () -> {
      var fat = FatBinary.parse(MachOFiles.require("arm64-x86_64.fat"));
      var it = fat.iterator();
      var slice = it.next();
      var header = slice.getHeader();
      return List.of(link("fat file", fat, () -> List.of(fat.iterator() != null)),
          link("iterator", it, () -> List.of(it.hasNext())),
          link("slice", slice, () -> List.of(slice.getImageBase(),
              slice.offsetToVirtualAddress(0, 0), editsFor(slice))),
          link("header", header, () -> List.of(String.valueOf(header.getCpuType()),
              String.valueOf(header.getFileType()), header.getCpuSubType())));
    };
    Supplier<List<Link>> codeIntegrity = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("lc-top-bits-pe32plus"));
      var lc = binary.getLoadConfiguration().orElseThrow();
      var ci = lc.getCodeIntegrity().orElseThrow();
      return List.of(link("PE binary", binary, () -> List.of(binary.getImageBase())),
          link("load configuration", lc,
              () -> List.of(lc.getSize(), lc.getSecurityCookie(), lc.getGuardFlags())),
          link("code integrity", ci, () -> List.of(ci.getFlags(), ci.getCatalogOffset())));
    };
    Supplier<List<Link>> chpe = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("chpe-arm64-v2"));
      var lc = binary.getLoadConfiguration().orElseThrow();
      var metadata = (CHPEMetadataARM64) lc.getCHPEMetadata().orElseThrow();
      return List.of(link("PE binary", binary, () -> List.of(binary.getImageBase())),
          link("load configuration", lc,
              () -> List.of(lc.getSize(), lc.getCHPEMetadata().isPresent())),
          link("CHPE metadata", metadata, () -> List.of(metadata.getVersion(),
              metadata.getCodeMap(), metadata.getCodeMapCount())));
    };
    Supplier<List<Link>> exceptionEntry = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("arm64-functions"));
      var it = binary.getExceptions();
      ExceptionInfo first = null;
      while (first == null) first = it.next(); // an entry of a reserved kind has no object
      ExceptionInfo entry = first;
      return List.of(link("PE binary", binary, () -> List.of(binary.getImageBase())),
          link("iterator", it, () -> List.of(it.hasNext())),
          link("entry", entry, () -> List.of(entry.getRVA(), entry.getOffset())));
    };
    Supplier<List<Link>> relocation = () -> {
      var binary = quor.elf.Binary.parse(Files.systemElf());
      var it = binary.getRelocations();
      var r = it.next();
      return List.of(link("ELF binary", binary, () -> List.of(binary.getRelocations() != null)),
          link("iterator", it, () -> List.of(it.hasNext())),
          link("relocation", r, () -> List.of(r.getAddress(), r.getSize())));
    };
    return Stream.of(Arguments.of("fat file -> iterator -> slice -> header", fatSlice),
        Arguments.of("PE binary -> load configuration -> code integrity", codeIntegrity),
        Arguments.of("PE binary -> load configuration -> CHPE metadata", chpe),
        Arguments.of("PE binary -> iterator -> exception entry", exceptionEntry),
        Arguments.of("ELF binary -> iterator -> relocation", relocation));
  }

  private static boolean isDefault(Object value) {
    return value == null || "null".equals(value) || Boolean.FALSE.equals(value)
        || (value instanceof Number n && n.longValue() == 0)
        || Optional.empty().equals(value) || OptionalLong.empty().equals(value)
        || OptionalInt.empty().equals(value);
  }

  /** Every order of the indices 0 .. n-1. */
  private static List<List<Integer>> orders(int n) {
    if (n == 0) return List.of(List.of());
    List<List<Integer>> all = new ArrayList<>();
    for (List<Integer> shorter : orders(n - 1)) {
      for (int at = 0; at <= shorter.size(); at++) {
        List<Integer> order = new ArrayList<>(shorter);
        order.add(at, n - 1);
        all.add(order);
      }
    }
    return all;
  }

  /** A collection, and new parses that may take the memory freed objects had. */
  private static void churn() {
    System.gc();
    try (var elf = quor.elf.Binary.parse(Files.systemElf());
         var pe = quor.pe.Binary.parse(PeFiles.require("lc-whole-pe32plus"));
         var fat = FatBinary.parse(MachOFiles.require("arm64-x86_64.fat"))) {
      assertNotNull(elf.getRelocations().next());
      assertTrue(pe.getLoadConfiguration().isPresent());
      assertNotNull(fat.iterator().next().getHeader());
    }
  }

  @ParameterizedTest(name = "{0}: destroyed in every order, each answers as before or its default")
  @MethodSource("chains")
  void everyDestroyOrderLeavesEachObjectAnsweringAsBeforeOrItsDefault(String chain,
      Supplier<List<Link>> make) throws Exception {
    List<List<Integer>> orders = orders(make.get().size());
    List<WeakReference<Object>> roots = new ArrayList<>();
    for (List<Integer> order : orders) {
      roots.add(destroyInOrder(chain, make.get(), order));
    }
    // Destroyed, then dropped: the cleaner frees what was lent once nothing holds it.
    assertTrue(CleanerTest.collectUntil(() -> roots.stream().allMatch(r -> r.get() == null)),
        chain + ": a root stayed reachable");
    assertEquals(orders.size(), roots.size());
  }

  /** Destroys `links` in `order`, checking all after each step; gives the root, weakly. */
  private static WeakReference<Object> destroyInOrder(String chain, List<Link> links,
      List<Integer> order) throws Exception {
    List<List<Object>> before = new ArrayList<>();
    for (Link l : links) {
      List<Object> values = l.read().get();
      assertFalse(values.stream().allMatch(DestroyOrderTest::isDefault), l.name() + ": " + values);
      before.add(values);
    }
    List<Integer> destroyed = new ArrayList<>();
    for (int step : order) {
      AutoCloseable object = links.get(step).object();
      Threads.onThreads(1, thread -> object.close()); // not the thread that made it
      destroyed.add(step);
      churn();
      for (int i = 0; i < links.size(); i++) {
        Link l = links.get(i);
        List<Object> now = l.read().get();
        String where = chain + ", destroyed " + destroyed + ": " + l.name() + " " + now;
        if (destroyed.contains(i)) {
          assertTrue(now.stream().allMatch(DestroyOrderTest::isDefault), where);
        } else {
          assertEquals(before.get(i), now, where);
        }
      }
    }
    return new WeakReference<>(links.get(0).object());
  }
}
