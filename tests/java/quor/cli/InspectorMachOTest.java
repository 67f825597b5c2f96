package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.testing.MachOFiles;
import quor.testing.MachOOracle;

/** The inspector's report of thin and fat Mach-O files, made by the toolchains. */
class InspectorMachOTest {
  /** The fields of one linked image, by the CPU type that llvm-objdump reads. */
  static final Map<Integer, String> EXECUTABLES = Map.of(
      0x01000007, "cpu type: X86_64, cpu subtype: 0x80000003",
      0x0100000C, "cpu type: ARM64, cpu subtype: 0x0");
  static final String EXECUTABLE_REST =
      ", file type: EXECUTE, image base: 0x100000000, file offset 0 maps to: 0x100000000";

  static List<String> lines(String text) {
    return text.lines().toList();
  }

  @ParameterizedTest
  @ValueSource(strings = {"arm64-x86_64.fat", "arm64-x86_64.fat64"})
  void fatFileListsEveryImageInFatHeaderOrder(String name) throws IOException {
    String path = MachOFiles.require(name);
    List<String> expected =
        new ArrayList<>(List.of(path + ":", "  format: Mach-O", "  fat: yes", "  binaries:"));
    for (int cpuType : MachOOracle.fatCpuTypes(path)) {
      expected.add("    - " + EXECUTABLES.get(cpuType) + EXECUTABLE_REST);
    }
    InspectorTest.Run r = InspectorTest.run("info", path);
    assertEquals(0, r.status(), r.err());
    assertEquals(expected, lines(r.out()));
  }

  @Test
  void thinFileIsOneImage() {
    String path = MachOFiles.require("arm64e-ptrauth.o");
    InspectorTest.Run r = InspectorTest.run("info", path);
    assertEquals(0, r.status(), r.err());
    assertEquals(List.of(path + ":", "  format: Mach-O", "  fat: no", "  binaries:",
                     "    - cpu type: ARM64, cpu subtype: 0x80000002, file type: OBJECT, "
                         + "image base: 0x0, file offset 0 maps to: none"),
        lines(r.out()));
  }

  @Test
  void jsonHasAnObjectPerImage() {
    String path = MachOFiles.require("x86_64.dylib");
    InspectorTest.Run r = InspectorTest.run("info", "--json", path);
    assertEquals(0, r.status(), r.err());
    StringBuilder expected = new StringBuilder("[{\"file\":");
    quor.cli.report.JsonWriter.quote(path, expected);
    // A dylib's __TEXT starts at 0 and, unlike an executable, has no LIB64 capability.
    expected.append(",\"format\":\"Mach-O\",\"fat\":false,\"binaries\":[{\"cpu_type\":\"X86_64\","
        + "\"cpu_subtype\":\"0x3\",\"file_type\":\"DYLIB\",\"image_base\":\"0x0\","
        + "\"file_offset_0_maps_to\":\"0x0\"}]}]");
    assertEquals(List.of(expected.toString()), lines(r.out()));
  }

  @Test
  void aMachOFileThatDoesNotParseIsNamedWithItsReason() throws IOException {
    // The magic of a 64-bit image, and nothing after it.
    Path cut = InspectorTest.write("cut.macho", new byte[] {(byte) 0xcf, (byte) 0xfa,
        (byte) 0xed, (byte) 0xfe});
    InspectorTest.Run r = InspectorTest.run("info", cut.toString());
    assertEquals(1, r.status());
    // Said once, with the library's reason.
    assertEquals("quor: " + cut + ": Mach-O: truncated Mach-O header (file offset 0x0)"
            + System.lineSeparator(),
        r.err());
  }
}
