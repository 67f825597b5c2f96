package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.testing.DwarfDump;

/**
 * {@code quor dwarf BINARY SYMBOLS OUT} with gdb as the client: DWARF made for a
 * stripped program from the symbols of its unstripped twin lets gdb name its
 * functions and globals again.
 */
class InspectorDwarfTest {
  static final String PROGRAM = String.join("\n", "int g_counter = 1;",
      "static int g_hidden[4];", "const char g_message[] = \"hello\";",
      "static int helper(int x) { g_hidden[x & 3] = x; return x * 2 + g_message[0]; }",
      "int compute(int a, int b) { return helper(a) + b + g_counter; }",
      "int main(void) { return compute(1, 2) - 5; }", "");

  /** The lines of `nm -S --defined-only` that name a function or global with a size. */
  static List<String[]> sized(String nm) {
    List<String[]> out = new ArrayList<>();
    for (String line : nm.split("\n")) {
      String[] f = line.trim().split("\\s+");
      if (f.length == 4 && "tTdDbBrR".indexOf(f[2].charAt(0)) >= 0) {
        out.add(f);
      }
    }
    return out;
  }

  @ParameterizedTest(name = "{0}")
  @ValueSource(strings = {"-m64", "-m32"})
  void gdbNamesTheStrippedProgramsFunctionsAndGlobals(String flag) throws Exception {
    String gcc = DwarfDump.tool("quor.test.gcc");
    String gdb = DwarfDump.tool("quor.test.gdb");
    Path dir = quor.testing.Files.work("inspector-dwarf" + flag);
    Path source = dir.resolve("program.c");
    Path program = dir.resolve("program");
    Path stripped = dir.resolve("program.stripped");
    Path symbols = dir.resolve("program.nm");
    Path dwarf = dir.resolve("program.dwarf");
    Files.writeString(source, PROGRAM);
    Map.Entry<Integer, String> cc = DwarfDump.execute(
        List.of(gcc, flag, "-O0", "-o", program.toString(), source.toString()));
    Assumptions.assumeTrue(cc.getKey() == 0, "gcc " + flag + " cannot link: " + cc.getValue());
    DwarfDump.run(List.of(
        DwarfDump.tool("quor.test.strip"), "-o", stripped.toString(), program.toString()));
    String nm = DwarfDump.run(
        List.of(DwarfDump.tool("quor.test.nm"), "-S", "--defined-only", program.toString()));
    Files.writeString(symbols, nm);

    InspectorTest.Run r =
        InspectorTest.run("dwarf", stripped.toString(), symbols.toString(), dwarf.toString());
    assertEquals(0, r.status(), r.err());
    assertTrue(r.out().contains("functions: "), r.out());
    assertTrue(r.out().contains("written to " + dwarf), r.out());

    List<String> ask = new ArrayList<>(List.of(gdb, "-batch", "-nx"));
    String[] names = {"main", "compute", "helper", "g_counter", "g_hidden", "g_message"};
    for (String name : names) {
      ask.add("-ex");
      ask.add("info address " + name);
    }
    ask.add(stripped.toString());
    String before = DwarfDump.output(ask);
    assertTrue(before.contains("No symbol \"main\""), "the stripped program named: " + before);

    ask.add(3, "-ex");
    ask.add(4, "add-symbol-file " + dwarf);
    String after = DwarfDump.run(ask);
    List<String[]> sized = sized(nm);
    for (String name : names) {
      String[] symbol =
          sized.stream().filter(f -> f[3].equals(name)).findFirst().orElseThrow();
      boolean function = "tT".indexOf(symbol[2].charAt(0)) >= 0;
      String expected = "Symbol \"" + name + "\" is "
          + (function ? "a function at address" : "static storage at address") + " 0x"
          + Long.toHexString(Long.parseUnsignedLong(symbol[0], 16)) + ".";
      assertTrue(after.contains(expected), expected + "\nin:\n" + after);
    }
  }

  @Test
  void aLargeMapShowsProgressAndCountsWhatItSkips() throws Exception {
    Path dir = quor.testing.Files.work("inspector-dwarf-large");
    Path symbols = dir.resolve("large.nm");
    Path dwarf = dir.resolve("large.dwarf");
    StringBuilder map = new StringBuilder();
    int functions = DwarfCommand.PROGRESS_FROM + 2_000;
    for (int i = 0; i < functions; i++) {
      map.append(String.format("%016x %016x T function_%d%n", 0x10000 + 0x20L * i, 0x10, i));
    }
    map.append("0000000000004010 B __bss_start\n"); // no size
    map.append("0000000000004020 0000000000000008 W weak_one\n"); // another type
    map.append("0000000000004030 0000000000000004 D g_data\n");
    Files.writeString(symbols, map.toString());

    InspectorTest.Run r =
        InspectorTest.run("dwarf", quor.testing.Files.systemElf(), symbols.toString(), dwarf.toString());
    assertEquals(0, r.status(), r.err());
    assertEquals(String.join(System.lineSeparator(), "functions: " + functions, "variables: 1",
                     "skipped without a size: 1", "skipped of other types: 1",
                     "written to " + dwarf, ""),
        r.out());
    assertTrue(r.err().contains("quor: dwarf: " + (functions + 3) / 10 + " of "
                   + (functions + 3) + " symbols"),
        r.err());
    assertTrue(Files.size(dwarf) > 0);
  }

  @Test
  void aBinaryWithoutADebugFileFormIsAnInputError() throws Exception {
    Path dir = quor.testing.Files.work("inspector-dwarf-errors");
    Path symbols = dir.resolve("empty.nm");
    Files.writeString(symbols, "");
    Path text = dir.resolve("not-a-binary.txt");
    Files.writeString(text, "hello");
    Path out = dir.resolve("o");
    InspectorTest.Run r =
        InspectorTest.run("dwarf", text.toString(), symbols.toString(), out.toString());
    assertEquals(1, r.status());
    assertEquals("quor: " + text + ": not an ELF or Mach-O file" + System.lineSeparator(), r.err());
    assertFalse(Files.exists(out));

    Path missingFolder = dir.resolve("missing").resolve("out.dwarf");
    r = InspectorTest.run(
        "dwarf", quor.testing.Files.systemElf(), symbols.toString(), missingFolder.toString());
    assertEquals(1, r.status());
    assertTrue(r.err().contains(missingFolder + ": not written"), r.err());
  }
}
