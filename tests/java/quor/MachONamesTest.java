package quor;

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

  @Test
  void everyCpuTypeHasAConstantAndEveryConstantAName() {
    CpuType[] got = Probe.cpuTypes(cpuTypeCandidates());
    Arrays.stream(got).forEach(c -> assertNotNull(c));
    assertEquals(EnumSet.allOf(CpuType.class), Set.copyOf(Arrays.asList(got)));
    assertEquals(CpuType.UNKNOWN, Probe.cpuTypes(new int[] {0})[0]);
    assertEquals(CpuType.ANY, Probe.cpuTypes(new int[] {-1})[0]);
  }

  @Test
  void everyFileTypeHasAConstantAndEveryConstantAName() {
    FileType[] got = Probe.fileTypes(fileTypeCandidates());
    Arrays.stream(got).forEach(c -> assertNotNull(c));
    assertEquals(EnumSet.allOf(FileType.class), Set.copyOf(Arrays.asList(got)));
    assertEquals(FileType.UNKNOWN, Probe.fileTypes(new int[] {0})[0]);
    assertEquals(FileType.GPU_DYLIB, Probe.fileTypes(new int[] {0xE})[0]);
  }
}
