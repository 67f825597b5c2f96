package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.util.Arrays;
import java.util.EnumSet;
import java.util.Set;
import java.util.stream.IntStream;
import org.junit.jupiter.api.Test;
import quor.macho.Header.CpuType;
import quor.macho.Header.FileType;
import quor.testing.Probe;

/**
 * The Java header enums and QUOR's names stay in step: every value runs through
 * QUOR's to_string and the enum's valueOf (the bridge's own conversion), and every
 * constant is the name of some value.
 */
class MachONamesTest {
  /** Every CPU type number of the format is small, with ABI bits in the top byte. */
  static int[] cpuTypeCandidates() {
    return IntStream.concat(
        IntStream.range(0, 4).flatMap(abi -> IntStream.range(0, 256).map(k -> k | abi << 24)),
        IntStream.of(-1, 0x80000000, 0x7fffffff)).toArray();
  }

  static int[] fileTypeCandidates() {
    return IntStream.concat(IntStream.range(0, 256), IntStream.of(-1, 0x80000000)).toArray();
  }

  /** No value lacks a constant, and every constant is some value's name. */
  static <E extends Enum<E>> void assertNamesEveryConstant(Class<E> type, E[] got) {
    Arrays.stream(got).forEach(c -> assertNotNull(c));
    assertEquals(EnumSet.allOf(type), Set.copyOf(Arrays.asList(got)));
  }

  @Test
  void everyCpuTypeHasAConstantAndEveryConstantAName() {
    assertNamesEveryConstant(CpuType.class, Probe.cpuTypes(cpuTypeCandidates()));
    assertArrayEquals(new CpuType[] {CpuType.UNKNOWN, CpuType.ANY, CpuType.ARM64_32},
        Probe.cpuTypes(new int[] {0, -1, 0x0200000C}));
  }

  @Test
  void everyFileTypeHasAConstantAndEveryConstantAName() {
    assertNamesEveryConstant(FileType.class, Probe.fileTypes(fileTypeCandidates()));
    assertArrayEquals(new FileType[] {FileType.UNKNOWN, FileType.GPU_DYLIB},
        Probe.fileTypes(new int[] {0, 0xE}));
  }
}
