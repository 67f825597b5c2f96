package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import ghidra.util.Msg;
import java.util.List;
import java.util.Map;
import java.util.OptionalLong;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.macho.Binary;
import quor.macho.FatBinary;
import quor.macho.Header.CpuType;
import quor.macho.Header.FileType;
import quor.macho.Header;
import quor.macho.Utils;
import quor.testing.MachOFiles;
import quor.testing.MachOOracle;
import quor.testing.Records;

/** Thin Mach-O files through quor.macho.Binary, against llvm-objdump and llvm-readobj. */
class MachOBinaryTest {
  /** Names of mach/machine.h and mach-o/loader.h for the values the toolchains make. */
  static final Map<Integer, CpuType> CPU_TYPES = Map.of(
      0x01000007, CpuType.X86_64, 0x0100000C, CpuType.ARM64, 7, CpuType.X86);
  static final Map<Integer, FileType> FILE_TYPES =
      Map.of(1, FileType.OBJECT, 2, FileType.EXECUTE, 6, FileType.DYLIB);

  @ParameterizedTest
  @ValueSource(strings = {"x86_64.o", "arm64.o", "arm64e.o", "arm64e-ptrauth.o", "i386.o",
      "x86_64.exe", "arm64.exe", "x86_64.dylib", "arm64.dylib"})
  void headerAgreesWithObjdump(String name) throws Exception {
    String path = MachOFiles.require(name);
    MachOOracle.Header expected = MachOOracle.header(path);
    assertTrue(Utils.isMachO(path));
    assertFalse(Utils.isFat(path));
    try (Binary binary = Binary.parse(path); Header header = binary.getHeader()) {
      assertEquals(CPU_TYPES.get(expected.cpuType), header.getCpuType());
      assertEquals(expected.cpuSubType, header.getCpuSubType());
      assertEquals(FILE_TYPES.get(expected.fileType), header.getFileType());
    }
  }

  /** The capability byte is the subtype's top byte: with its high bit set, Java sees a negative int. */
  @ParameterizedTest
  @ValueSource(strings = {"arm64e-ptrauth.o", "x86_64.exe"})
  void subtypeWithItsHighBitSetIsNegative(String name) throws Exception {
    String path = MachOFiles.require(name);
    try (Binary binary = Binary.parse(path); Header header = binary.getHeader()) {
      assertTrue(header.getCpuSubType() < 0, Integer.toHexString(header.getCpuSubType()));
      assertEquals(MachOOracle.header(path).cpuSubType, header.getCpuSubType());
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"x86_64.exe", "arm64.exe", "x86_64.dylib", "x86_64.o"})
  void imageBaseAndTranslationAgreeWithReadobj(String name) throws Exception {
    String path = MachOFiles.require(name);
    List<MachOOracle.Segment> segments = MachOOracle.segments(path);
    long slide = 0x7f00_0000_0000L;
    try (Binary binary = Binary.parse(path)) {
      quor.generic.Binary generic = binary;
      long base = segments.stream().filter(s -> s.name.equals("__TEXT")).mapToLong(s -> s.vmaddr)
          .findFirst().orElse(0);
      assertEquals(base, generic.getImageBase());
      int checked = 0;
      for (MachOOracle.Segment s : segments) {
        if (s.filesize == 0) {
          continue; // nothing of it is in the file
        }
        long inside = s.fileoff + s.filesize / 2;
        assertEquals(OptionalLong.of(s.vmaddr + s.filesize / 2),
            generic.offsetToVirtualAddress(inside, 0), s.name);
        assertEquals(OptionalLong.of(s.vmaddr + s.filesize / 2 - base + slide),
            generic.offsetToVirtualAddress(inside, slide), s.name);
        checked++;
      }
      assertTrue(checked > 0);
      assertEquals(OptionalLong.empty(), generic.offsetToVirtualAddress(1L << 40, 0));
    }
  }

  @Test
  void everyGetHeaderIsANewObjectOverTheSameHeader() {
    try (Binary binary = Binary.parse(MachOFiles.require("arm64.exe"))) {
      Header first = binary.getHeader();
      Header second = binary.getHeader();
      assertNotSame(first, second);
      first.destroy();
      assertNull(first.getCpuType());
      assertEquals(CpuType.ARM64, second.getCpuType()); // the other object still works
      assertEquals(FileType.EXECUTE, binary.getHeader().getFileType());
      second.destroy();
      assertTrue(binary.getImageBase() != 0); // and the binary too
    }
  }

  @Test
  void destroyedObjectsAnswerDefaultsAndDestroyTwiceOnlyLogs() {
    Binary binary = Binary.parse(MachOFiles.require("x86_64.exe"));
    Header header = binary.getHeader();
    int mark = Msg.mark();
    header.destroy();
    header.destroy();
    assertNull(header.getCpuType());
    assertNull(header.getFileType());
    assertEquals(0, header.getCpuSubType());
    binary.destroy();
    binary.destroy();
    assertEquals(0, binary.getImageBase());
    assertEquals(OptionalLong.empty(), binary.offsetToVirtualAddress(0, 0));
    assertNull(binary.getHeader());
    if (Records.debugRun()) {
      assertEquals(List.of("Destroying: quor/macho/Header", "Destroying: quor/macho/Header",
          "Destroying: quor/generic/Binary", "Destroying: quor/generic/Binary"),
          Records.messages(Msg.since(mark), "debug"));
    } else {
      assertTrue(Msg.since(mark).isEmpty());
    }
  }

  /**
   * The format-independent parser reads ELF and PE files too, and a class file has
   * the fat header's magic: none of them is a Mach-O or fat file.
   */
  @ParameterizedTest
  @ValueSource(strings = {"program.elf.o", "program.exe", "Probe.class"})
  void otherFormatsAreNotMachO(String name) {
    String path = MachOFiles.require(name);
    assertFalse(Utils.isMachO(path));
    assertFalse(Utils.isFat(path));
    assertNull(Binary.parse(path));
    assertNull(FatBinary.parse(path));
  }

  @Test
  void nullMissingAndNulHoldingPathsGiveDefaults() {
    String real = MachOFiles.require("x86_64.o");
    // The path up to U+0000 names a Mach-O file: the rest must not be dropped.
    for (String path : new String[] {null, "", "/nonexistent", "/", real + "\u0000.txt"}) {
      assertFalse(Utils.isMachO(path), String.valueOf(path));
      assertFalse(Utils.isFat(path), String.valueOf(path));
      assertNull(Binary.parse(path), String.valueOf(path));
      assertNull(FatBinary.parse(path), String.valueOf(path));
    }
  }
}
