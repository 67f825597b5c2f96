package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import ghidra.util.Msg;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.Iterator;
import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.function.Function;
import java.util.function.Supplier;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import quor.elf.Relocation;
import quor.macho.FatBinary;
import quor.macho.Header;
import quor.pe.CHPEMetadataARM64;
import quor.pe.CodeIntegrity;
import quor.pe.DataDirectory;
import quor.pe.ExceptionInfo;
import quor.pe.LoadConfiguration;
import quor.pe.RuntimeFunctionAArch64;
import quor.testing.Files;
import quor.testing.MachOFiles;
import quor.testing.PeFiles;
import quor.testing.Probe;

/**
 * No sequence of calls reads freed memory: a borrowed object keeps what owns its
 * memory alive, through every chain, and answers what it answered before after its
 * owner's destroy(); any object answers its default after its own.
 */
class BorrowerLifetimeTest {
  private static final String FAT = "arm64-x86_64.fat";

  /**
   * A borrowed object and the objects it was reached through, its root owner first;
   * `read` gives what it answers.
   */
  private record Borrowing(List<AutoCloseable> owners, Object borrower,
                           Function<Object, List<Object>> read) {
    List<Object> values() {
      return read.apply(borrower);
    }
  }

  private static <T> Function<Object, List<Object>> reader(Class<T> type,
                                                            Function<T, List<Object>> read) {
    return o -> read.apply(type.cast(o));
  }

  /** The first element an object fits (an entry of a reserved kind has none). */
  private static <T> T first(Iterator<T> it) {
    while (it.hasNext()) {
      T element = it.next();
      if (element != null) return element;
    }
    throw new AssertionError("no element");
  }

  /** Every kind of borrowed object, each reached as a user reaches it. */
  static Stream<Arguments> borrowings() {
    Supplier<Borrowing> relocation = () -> {
      var binary = quor.elf.Binary.parse(Files.systemElf());
      var it = binary.getRelocations();
      return new Borrowing(List.of(binary, it), first(it),
          reader(Relocation.class, r -> List.of(r.getAddress(), r.getSize())));
    };
    Supplier<Borrowing> x64Entry = () -> exceptionEntry("mingw-x64");
    Supplier<Borrowing> arm64Entry = () -> exceptionEntry("arm64-functions");
    Supplier<Borrowing> slice = () -> {
      var fat = FatBinary.parse(MachOFiles.require(FAT));
      var it = fat.iterator();
      return new Borrowing(List.of(fat, it), first(it), reader(quor.macho.Binary.class,
          b -> List.of(b.getImageBase(), b.offsetToVirtualAddress(0, 0))));
    };
    Supplier<Borrowing> sliceHeader = () -> {
      var fat = FatBinary.parse(MachOFiles.require(FAT));
      var it = fat.iterator();
      var image = first(it);
      return new Borrowing(List.of(fat, it, image), image.getHeader(), headerReader());
    };
    Supplier<Borrowing> header = () -> {
      var binary = quor.macho.Binary.parse(MachOFiles.require("x86_64.dylib"));
      return new Borrowing(List.of(binary), binary.getHeader(), headerReader());
    };
    Supplier<Borrowing> loadConfiguration = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("lc-top-bits-pe32plus"));
      return new Borrowing(List.of(binary), binary.getLoadConfiguration().orElseThrow(),
          reader(LoadConfiguration.class,
              lc -> List.of(lc.getSize(), lc.getSecurityCookie(), lc.getGuardFlags())));
    };
    Supplier<Borrowing> codeIntegrity = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("lc-top-bits-pe32plus"));
      var lc = binary.getLoadConfiguration().orElseThrow();
      return new Borrowing(List.of(binary, lc), lc.getCodeIntegrity().orElseThrow(),
          reader(CodeIntegrity.class, ci -> List.of(ci.getFlags(), ci.getCatalogOffset())));
    };
    Supplier<Borrowing> chpe = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("chpe-arm64-v2"));
      var lc = binary.getLoadConfiguration().orElseThrow();
      return new Borrowing(List.of(binary, lc), lc.getCHPEMetadata().orElseThrow(),
          reader(CHPEMetadataARM64.class,
              m -> List.of(m.getVersion(), m.getCodeMap(), m.getCodeMapCount())));
    };
    Supplier<Borrowing> directory = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("lc-whole-pe32plus"));
      return new Borrowing(List.of(binary), binary.getLoadConfigurationDir().orElseThrow(),
          reader(DataDirectory.class, d -> List.of(d.getRVA(), d.getSize())));
    };
    return Stream.of(Arguments.of("an ELF relocation", relocation),
        Arguments.of("an x86-64 exception entry", x64Entry),
        Arguments.of("an ARM64 exception entry", arm64Entry),
        Arguments.of("a fat file's binary", slice),
        Arguments.of("the header of a fat file's binary", sliceHeader),
        Arguments.of("a Mach-O header", header),
        Arguments.of("a load configuration", loadConfiguration),
        Arguments.of("a code-integrity record", codeIntegrity),
        Arguments.of("CHPE metadata", chpe),
        Arguments.of("a data directory", directory));
  }

  private static Borrowing exceptionEntry(String image) {
    var binary = quor.pe.Binary.parse(PeFiles.require(image));
    var it = binary.getExceptions();
    return new Borrowing(List.of(binary, it), first(it), reader(ExceptionInfo.class, e -> {
      List<Object> values = new ArrayList<>(List.of(e.getRVA(), e.getOffset()));
      if (e instanceof RuntimeFunctionAArch64 arm64) values.add(arm64.getLength());
      return values;
    }));
  }

  private static Function<Object, List<Object>> headerReader() {
    return reader(Header.class,
        h -> List.of(String.valueOf(h.getCpuType()), String.valueOf(h.getFileType()),
            h.getCpuSubType()));
  }

  private static boolean isDefault(Object value) {
    return value == null || "null".equals(value) || Boolean.FALSE.equals(value)
        || (value instanceof Number n && n.longValue() == 0)
        || Optional.empty().equals(value) || OptionalLong.empty().equals(value)
        || OptionalInt.empty().equals(value);
  }

  /** Collections, and new parses that may take the memory freed objects had. */
  private static void churn() {
    for (int i = 0; i < 3; i++) {
      System.gc();
      for (int j = 0; j < 5; j++) {
        try (var other = quor.elf.Binary.parse(Files.systemElf());
             var pe = quor.pe.Binary.parse(PeFiles.require("lc-whole-pe32plus"))) {
          assertNotNull(other);
          assertNotNull(pe);
        }
      }
    }
  }

  private static void close(AutoCloseable object) {
    try {
      object.close();
    } catch (Exception e) {
      throw new AssertionError(e);
    }
  }

  @ParameterizedTest(name = "{0}, used after its owners' destroy(), answers as before")
  @MethodSource("borrowings")
  void aBorrowerUsedAfterItsOwnersDestroyAnswersAsBefore(String kind,
                                                         Supplier<Borrowing> make) {
    Borrowing b = make.get();
    List<Object> before = b.values();
    assertFalse(before.stream().allMatch(BorrowerLifetimeTest::isDefault), kind + ": " + before);
    b.owners().forEach(BorrowerLifetimeTest::close); // the root first, the worst order
    churn();
    assertEquals(before, b.values(), kind);
    close((AutoCloseable) b.borrower());
    List<Object> after = b.values();
    assertTrue(after.stream().allMatch(BorrowerLifetimeTest::isDefault), kind + ": " + after);
  }

  /** An element kept from an iterator that was destroyed, of a binary never destroyed. */
  private record Kept(WeakReference<Object> owner, List<Object> elements,
                      Function<Object, List<Object>> read) {}

  static Stream<Arguments> keptElements() {
    Supplier<Kept> relocations = () -> {
      var binary = quor.elf.Binary.parse(Files.systemElf());
      var it = binary.getRelocations();
      return keep(binary, it, it::destroy,
          reader(Relocation.class, r -> List.of(r.getAddress(), r.getSize())));
    };
    Supplier<Kept> entries = () -> {
      var binary = quor.pe.Binary.parse(PeFiles.require("mingw-x64"));
      var it = binary.getExceptions();
      return keep(binary, it, it::destroy,
          reader(ExceptionInfo.class, e -> List.of(e.getRVA(), e.getOffset())));
    };
    Supplier<Kept> slices = () -> {
      var fat = FatBinary.parse(MachOFiles.require(FAT));
      List<Object> kept = new ArrayList<>();
      for (int i = 0; i < 25; i++) { // both slices, from 25 iterators each destroyed
        var it = fat.iterator();
        kept.add(it.next());
        kept.add(it.next());
        it.destroy();
      }
      return new Kept(new WeakReference<>(fat), kept, reader(quor.macho.Binary.class,
          b -> List.of(b.getImageBase(), String.valueOf(b.getHeader().getCpuType()))));
    };
    return Stream.of(Arguments.of("ELF relocations", relocations),
        Arguments.of("PE exception entries", entries),
        Arguments.of("fat-file slices", slices));
  }

  private static <T> Kept keep(Object owner, Iterator<T> it, Runnable destroyIterator,
                               Function<Object, List<Object>> read) {
    List<Object> kept = new ArrayList<>();
    for (int i = 0; i < 50 && it.hasNext(); i++) {
      kept.add(it.next());
    }
    assertEquals(50, kept.size());
    destroyIterator.run();
    return new Kept(new WeakReference<>(owner), kept, read);
  }

  @ParameterizedTest(name = "{0} kept past their iterator keep their undestroyed owner alive")
  @MethodSource("keptElements")
  void elementsKeptPastTheirIteratorKeepTheirOwnerAlive(String kind, Supplier<Kept> make) {
    Kept kept = make.get(); // the owner is reachable only through the elements now
    List<List<Object>> before =
        kept.elements().stream().map(kept.read()).collect(Collectors.toList());
    churn();
    assertNotNull(kept.owner().get(), kind + ": the owner of live elements was collected");
    List<List<Object>> after =
        kept.elements().stream().map(kept.read()).collect(Collectors.toList());
    assertEquals(before, after, kind);

    WeakReference<Object> owner = kept.owner();
    kept = null; // now nothing holds the owner: the cleaner frees it
    assertTrue(CleanerTest.collectUntil(() -> owner.get() == null),
        kind + ": the owner stayed reachable");
  }

  @Test
  void anIteratorUsedAfterItsOwnersDestroyWalksOnAsBefore() {
    List<Long> expected = new ArrayList<>();
    try (var binary = quor.elf.Binary.parse(Files.systemElf())) {
      for (Relocation r : binary.relocations()) {
        expected.add(r.getAddress());
      }
    }
    var binary = quor.elf.Binary.parse(Files.systemElf());
    var it = binary.getRelocations();
    List<Long> walked = new ArrayList<>(List.of(it.next().getAddress()));
    binary.destroy();
    churn();
    while (it.hasNext()) {
      walked.add(it.next().getAddress());
    }
    assertEquals(expected, walked);
    it.destroy();
    assertFalse(it.hasNext());
    assertEquals(null, it.next());
  }

  @Test
  void aCallOnADestroyedObjectIsWarnedOfOncePerClass() {
    var binary = quor.elf.Binary.parse(Files.systemElf());
    Relocation relocation = binary.getRelocations().next();
    relocation.destroy();
    binary.destroy();
    assertEquals(0, relocation.getAddress());
    assertEquals(0, relocation.getSize());
    assertEquals(0, binary.getImageBase());
    assertEquals(OptionalLong.empty(), binary.offsetToVirtualAddress(0, 0));
    // Other tests of this JVM may have been first: at most one warning per class.
    for (String family : List.of("quor/generic/Relocation", "quor/generic/Binary")) {
      List<String> warnings = Msg.records().stream()
          .filter(r -> "warn".equals(r.level))
          .map(r -> String.valueOf(r.message))
          .filter(m -> m.contains("destroyed object") && m.contains("'" + family + "'"))
          .collect(Collectors.toList());
      assertEquals(1, warnings.size(), family + ": " + warnings);
      assertTrue(warnings.get(0).matches("quor\\.[\\w.$]+\\.\\w+\\(\\) was called on a .*"),
          warnings.get(0));
    }
  }

  @Test
  void aBinaryNothingWasBorrowedFromIsFreedByDestroyAtOnce() {
    // Each destroyed binary stays reachable, so only destroy() can free it.
    List<quor.elf.Binary> destroyed = new ArrayList<>();
    Runnable round = () -> {
      for (int i = 0; i < 10; i++) {
        var binary = quor.elf.Binary.parse(Files.libjvm());
        assertTrue(binary.getImageBase() >= 0);
        binary.destroy();
        destroyed.add(binary);
      }
    };
    round.run();
    long before = Probe.mallocInUse();
    round.run();
    round.run();
    long growth = Probe.mallocInUse() - before;
    // A parse of libjvm.so holds megabytes natively: 20 kept would be far above this.
    assertTrue(growth < (8L << 20), "the native heap grew by " + growth + " bytes");
    assertEquals(30, destroyed.size());
  }

  @Test
  void aBinaryWhoseGetterFoundNothingToLendIsFreedByDestroyAtOnce() {
    // mingw-w64 links no load configuration: the getter answers empty and makes no
    // borrower, so nothing can read the binary after its destroy().
    String image = PeFiles.require("mingw-x64");
    List<quor.pe.Binary> destroyed = new ArrayList<>();
    long before = quor.internal.Cleanup.awaitingCollection();
    for (int i = 0; i < 20; i++) {
      var binary = quor.pe.Binary.parse(image);
      assertEquals(Optional.empty(), binary.getLoadConfiguration());
      binary.destroy();
      destroyed.add(binary); // reachable: only destroy() can free it
    }
    // The cleaner may free earlier tests' objects meanwhile, never add any.
    long waiting = quor.internal.Cleanup.awaitingCollection() - before;
    assertTrue(waiting <= 0, waiting + " destroyed binaries wait for the collector");
    assertEquals(20, destroyed.size());
  }
}
