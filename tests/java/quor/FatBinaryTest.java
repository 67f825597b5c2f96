package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import ghidra.util.Msg;
import java.util.ArrayList;
import java.util.List;
import java.util.OptionalLong;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.macho.Binary;
import quor.macho.FatBinary;
import quor.macho.Header.CpuType;
import quor.macho.Header;
import quor.macho.Utils;
import quor.testing.MachOFiles;
import quor.testing.MachOOracle;
import quor.testing.NativeHeap;
import quor.testing.Records;

/** Fat files (32- and 64-bit fat headers) and their iterators. */
class FatBinaryTest {
  static final String FAT = "arm64-x86_64.fat";

  /** The CPU type of every image that {@code it} yields, each image destroyed after. */
  static List<CpuType> cpuTypes(FatBinary.Iterator it) {
    List<CpuType> types = new ArrayList<>();
    while (it.hasNext()) {
      try (Binary binary = it.next(); Header header = binary.getHeader()) {
        types.add(header.getCpuType());
      }
    }
    return types;
  }

  /** The CPU types of the fat header of {@code path}, as llvm-objdump reads them. */
  static List<CpuType> expectedCpuTypes(String path) throws Exception {
    return MachOOracle.fatCpuTypes(path).stream().map(MachOBinaryTest.CPU_TYPES::get)
        .collect(Collectors.toList());
  }

  @ParameterizedTest
  @ValueSource(strings = {FAT, FAT + "64"})
  void twoImagesInFatHeaderOrder(String name) throws Exception {
    String path = MachOFiles.require(name);
    List<CpuType> expected = expectedCpuTypes(path);
    assertEquals(2, expected.size());
    assertTrue(Utils.isFat(path));
    assertTrue(Utils.isMachO(path));
    try (FatBinary fat = FatBinary.parse(path); FatBinary.Iterator it = fat.iterator()) {
      assertTrue(it.hasNext());
      Binary first = it.next();
      assertTrue(it.hasNext());
      Binary second = it.next();
      assertFalse(it.hasNext());
      assertNotSame(first, second);
      try (Header h1 = first.getHeader(); Header h2 = second.getHeader()) {
        assertEquals(expected, List.of(h1.getCpuType(), h2.getCpuType()));
      }
      first.destroy();
      second.destroy();
    }
  }

  /** Slice-relative offsets: a slice translates as the thin file it was made from. */
  @Test
  void slicesAnswerTheGenericMethodsAsTheirThinFiles() {
    String thin = MachOFiles.require("x86_64.exe");
    try (FatBinary fat = FatBinary.parse(MachOFiles.require(FAT));
        FatBinary.Iterator it = fat.iterator();
        Binary alone = Binary.parse(thin)) {
      int matched = 0;
      while (it.hasNext()) {
        try (Binary slice = it.next(); Header header = slice.getHeader()) {
          if (header.getCpuType() != CpuType.X86_64) {
            continue;
          }
          quor.generic.Binary generic = slice;
          assertEquals(alone.getImageBase(), generic.getImageBase());
          for (long offset : new long[] {0, 0x100, 0x1000, 0x2100}) {
            assertEquals(alone.offsetToVirtualAddress(offset, 0),
                generic.offsetToVirtualAddress(offset, 0), "offset " + offset);
            assertEquals(alone.offsetToVirtualAddress(offset, 0x10000),
                generic.offsetToVirtualAddress(offset, 0x10000), "offset " + offset);
          }
          assertTrue(generic.offsetToVirtualAddress(0x1000, 0).isPresent());
          assertEquals(OptionalLong.empty(), generic.offsetToVirtualAddress(-1, 0));
          matched++;
        }
      }
      assertEquals(1, matched);
    }
  }

  @Test
  void twoIteratorsAdvanceIndependentlyAndDestroyingOneLeavesTheRest() throws Exception {
    String path = MachOFiles.require(FAT);
    List<CpuType> expected = expectedCpuTypes(path);
    try (FatBinary fat = FatBinary.parse(path)) {
      FatBinary.Iterator a = fat.iterator();
      FatBinary.Iterator b = fat.iterator();
      Binary a0 = a.next();
      Binary b0 = b.next();
      assertNotSame(a0, b0);
      // Destroying a borrowed image, its header or an iterator leaves the rest usable.
      Header a0Header = a0.getHeader();
      long base = a0.getImageBase();
      a0.destroy();
      assertEquals(0, a0.getImageBase());
      assertEquals(base, b0.getImageBase());
      assertNotNull(a0Header.getCpuType()); // the header belongs to the image, not to a0
      a0Header.destroy();
      a.destroy();
      assertFalse(a.hasNext());
      assertNull(a.next());
      assertEquals(expected.subList(1, 2), cpuTypes(b));
      b0.destroy();
      b.destroy();
      try (FatBinary.Iterator again = fat.iterator()) {
        assertEquals(expected, cpuTypes(again));
      }
    }
  }

  @Test
  void nextPastTheEndReturnsNullWithoutAdvancing() {
    try (FatBinary fat = FatBinary.parse(MachOFiles.require(FAT));
        FatBinary.Iterator it = fat.iterator()) {
      assertEquals(2, cpuTypes(it).size());
      assertNull(it.next());
      assertNull(it.next());
      assertFalse(it.hasNext());
    }
  }

  @Test
  void aThinFileIsAFatBinaryOfOneImage() {
    try (FatBinary fat = FatBinary.parse(MachOFiles.require("arm64.o"));
        FatBinary.Iterator it = fat.iterator()) {
      assertEquals(List.of(CpuType.ARM64), cpuTypes(it));
    }
  }

  /** The format-independent parser keeps the first image of the fat header. */
  @ParameterizedTest
  @ValueSource(strings = {FAT, FAT + "64"})
  void parsingAFatFileAsABinaryGivesItsFirstImage(String name) throws Exception {
    String path = MachOFiles.require(name);
    CpuType first = expectedCpuTypes(path).get(0);
    try (Binary binary = Binary.parse(path); Header header = binary.getHeader()) {
      assertEquals(first, header.getCpuType());
    }
  }

  @Test
  void destroyedObjectsAnswerDefaultsAndEachLogsItsClass() {
    FatBinary fat = FatBinary.parse(MachOFiles.require(FAT));
    FatBinary.Iterator it = fat.iterator();
    Binary image = it.next();
    int mark = Msg.mark();
    image.destroy();
    it.destroy();
    it.destroy();
    assertFalse(it.hasNext());
    assertNull(it.next());
    fat.destroy();
    fat.destroy();
    assertNull(fat.iterator());
    if (Records.debugRun()) {
      assertEquals(List.of("Destroying: quor/generic/Binary",
          "Destroying: quor/macho/FatBinary$Iterator", "Destroying: quor/macho/FatBinary$Iterator",
          "Destroying: quor/macho/FatBinary", "Destroying: quor/macho/FatBinary"),
          Records.messages(Msg.sinceOnThisThread(mark), "debug"));
    } else {
      // Only the warnings of calls on destroyed objects (once per class in the JVM).
      assertTrue(Msg.sinceOnThisThread(mark).stream().allMatch(r -> "warn".equals(r.level)
          && String.valueOf(r.message).contains("called on a destroyed object")),
          Msg.sinceOnThisThread(mark).toString());
    }
  }

  @Test
  void parseWalkDestroyDoesNotGrowNativeMemory() {
    String fatPath = MachOFiles.require(FAT);
    String thinPath = MachOFiles.require("x86_64.dylib");
    Runnable round = () -> {
      for (int i = 0; i < 100; i++) {
        try (FatBinary fat = FatBinary.parse(fatPath); FatBinary.Iterator it = fat.iterator()) {
          cpuTypes(it);
        }
        try (Binary binary = Binary.parse(thinPath); Header header = binary.getHeader()) {
          assertTrue(binary.offsetToVirtualAddress(0, 0).isPresent());
        }
      }
    };
    // 500 rounds of three images: one leaked image each would be megabytes.
    NativeHeap.assertRoundsDoNotGrow(round);
  }
}
