package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.MachOFiles;
import quor.MachOOracle;

/** The inspector's report of thin and fat Mach-O files. */
class InspectorMachOTest {
  /** The report of `info path`, with its exit status first. */
  static List<String> info(String path) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status = Main.run(new String[] {"info", path},
        new PrintStream(out, true, StandardCharsets.UTF_8),
        new PrintStream(err, true, StandardCharsets.UTF_8));
    List<String> lines = new ArrayList<>();
    lines.add("status " + status);
    lines.addAll(out.toString(StandardCharsets.UTF_8).lines().skip(1).toList());
    return lines;
  }

  /** The lines of one linked image, by the CPU type that llvm-objdump reads. */
  static final Map<Integer, List<String>> EXECUTABLES = Map.of(
      0x01000007, List.of("    cpu type: X86_64", "    cpu subtype: 0x80000003"),
      0x0100000C, List.of("    cpu type: ARM64", "    cpu subtype: 0x0"));

  @ParameterizedTest
  @ValueSource(strings = {"arm64-x86_64.fat", "arm64-x86_64.fat64"})
  void fatFileListsEveryImageInFatHeaderOrder(String name) throws IOException {
    String path = MachOFiles.require(name);
    List<String> expected = new ArrayList<>(List.of("status 0", "  format: Mach-O (fat)"));
    List<Integer> order = MachOOracle.fatCpuTypes(path);
    for (int i = 0; i < order.size(); i++) {
      expected.add("  binary " + i + ":");
      expected.addAll(EXECUTABLES.get(order.get(i)));
      expected.addAll(List.of("    file type: EXECUTE", "    image base: 0x100000000",
          "    file offset 0 maps to: 0x100000000"));
    }
    assertEquals(expected, info(path));
  }

  @Test
  void thinFileIsOneImage() {
    List<String> got = info(MachOFiles.require("arm64e-ptrauth.o"));
    assertEquals(List.of("status 0", "  format: Mach-O", "  binary 0:", "    cpu type: ARM64",
        "    cpu subtype: 0x80000002", "    file type: OBJECT", "    image base: 0x0",
        "    file offset 0 maps to: nothing"), got);
  }
}
