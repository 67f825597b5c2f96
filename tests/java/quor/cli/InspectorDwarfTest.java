package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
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

  /** A program built with `flags`, its stripped twin, its symbol map and the DWARF made of them. */
  record Program(Path stripped, String nm, Path dwarf, InspectorTest.Run made) {}

  /** Builds PROGRAM with gcc `flags` in a folder of its own and runs `quor dwarf` on it. */
  static Program build(String folder, String... flags) throws Exception {
    String gcc = DwarfDump.tool("quor.test.gcc");
    Path dir = quor.testing.Files.work(folder);
    Path source = dir.resolve("program.c");
    Path program = dir.resolve("program");
    Path stripped = dir.resolve("program.stripped");
    Path symbols = dir.resolve("program.nm");
    Path dwarf = dir.resolve("program.dwarf");
    Files.writeString(source, PROGRAM);
    List<String> cc = new ArrayList<>(List.of(gcc));
    cc.addAll(List.of(flags));
    cc.addAll(List.of("-O0", "-o", program.toString(), source.toString()));
    Map.Entry<Integer, String> built = DwarfDump.execute(cc);
    Assumptions.assumeTrue(built.getKey() == 0,
        "gcc " + String.join(" ", flags) + " cannot link: " + built.getValue());
    DwarfDump.run(List.of(
        DwarfDump.tool("quor.test.strip"), "-o", stripped.toString(), program.toString()));
    String nm = DwarfDump.run(
        List.of(DwarfDump.tool("quor.test.nm"), "-S", "--defined-only", program.toString()));
    Files.writeString(symbols, nm);
    InspectorTest.Run r =
        InspectorTest.run("dwarf", stripped.toString(), symbols.toString(), dwarf.toString());
    assertEquals(0, r.status(), r.err());
    assertTrue(r.out().contains("written to " + dwarf), r.out());
    return new Program(stripped, nm, dwarf, r);
  }

  /**
   * The recipe `quor dwarf` prints, run by a shell as a user would paste it: gdb stops
   * at a breakpoint on a function of the running stripped program, position-independent
   * or not, 64- or 32-bit.
   */
  @ParameterizedTest(name = "{0}")
  @ValueSource(strings = {"-pie", "-no-pie", "-m32"})
  void thePrintedGdbCommandStopsTheRunningProgramAtAFunction(String flag) throws Exception {
    String gdb = DwarfDump.tool("quor.test.gdb");
    Program p = build("inspector-dwarf-run" + flag, flag);
    String recipe = p.made().out().lines()
                        .filter(l -> l.startsWith("debug with: gdb "))
                        .findFirst()
                        .orElseThrow(() -> new AssertionError(p.made().out()))
                        .substring("debug with: ".length());
    assertEquals(DebuggerCommands.gdb(new DebuggerCommands.Target(p.stripped().toString(),
                     p.dwarf().toString(), !flag.equals("-no-pie"), true, null)),
        recipe);
    // Batch mode, no init files, no network, the program run without a shell.
    String command = Shell.quote(gdb) + " -nx -batch -iex 'set debuginfod enabled off'"
        + " -iex 'set startup-with-shell off'" + recipe.substring("gdb".length())
        + " -ex 'break compute' -ex run -ex bt";
    String text = DwarfDump.run(List.of("/bin/sh", "-c", command));
    assertTrue(text.matches("(?s).*Breakpoint 1, 0x[0-9a-f]+ in compute \\(\\).*"), text);
    assertTrue(text.matches("(?s).*#1 +0x[0-9a-f]+ in main \\(\\).*"), text);
  }

  /**
   * With --debug-dir the file goes where gdb looks for it by the binary's build ID,
   * and the printed command, which only names the folder, stops the program with a
   * whole backtrace; without a build ID --debug-dir is refused and writes nothing.
   */
  @ParameterizedTest(name = "{0}")
  @ValueSource(strings = {"-pie", "-no-pie", "-m32"})
  void theDebugFolderHoldsTheFileByBuildIdWhereGdbFindsIt(String flag) throws Exception {
    String gdb = DwarfDump.tool("quor.test.gdb");
    Program p = build("inspector-dwarf-debug-dir" + flag, flag);
    Path folder = p.stripped().resolveSibling("debug");
    Path symbols = p.stripped().resolveSibling("program.nm");
    InspectorTest.Run r = InspectorTest.run(
        "dwarf", "--debug-dir", folder.toString(), p.stripped().toString(), symbols.toString());
    assertEquals(0, r.status(), r.err());
    String notes = DwarfDump.run(List.of(
        DwarfDump.tool("quor.test.llvm-readobj"), "--notes", p.stripped().toString()));
    String id = notes.replaceAll("(?s).*Build ID: ([0-9a-f]+).*", "$1");
    Path file = folder.resolve(".build-id").resolve(id.substring(0, 2))
                    .resolve(id.substring(2) + ".debug");
    assertTrue(r.out().contains("written to " + file), r.out());
    DwarfDump.expectVerifies(file);
    String recipe = r.out().lines()
                        .filter(l -> l.startsWith("debug with: gdb "))
                        .findFirst()
                        .orElseThrow(() -> new AssertionError(r.out()))
                        .substring("debug with: ".length());
    assertEquals("gdb -iex " + Shell.quote("set debug-file-directory " + folder) + " "
            + Shell.quote(p.stripped().toString()),
        recipe);
    String command = Shell.quote(gdb) + " -nx -batch -iex 'set debuginfod enabled off'"
        + " -iex 'set startup-with-shell off'" + recipe.substring("gdb".length())
        + " -ex 'break helper' -ex run -ex bt";
    String text = DwarfDump.run(List.of("/bin/sh", "-c", command));
    assertTrue(text.matches("(?s).*#1 +0x[0-9a-f]+ in compute \\(\\).*"), text);
    assertTrue(text.matches("(?s).*#2 +0x[0-9a-f]+ in main \\(\\).*"), text);

    Program plain = build("inspector-dwarf-no-build-id" + flag, flag, "-Wl,--build-id=none");
    InspectorTest.Run refused = InspectorTest.run("dwarf", "--debug-dir", folder.toString(),
        plain.stripped().toString(), symbols.toString());
    assertEquals(1, refused.status(), refused.out());
    assertTrue(refused.err().contains("no GNU build ID"), refused.err());
    assertTrue(plain.made().out().contains("has no GNU build ID"), plain.made().out());
  }

  @ParameterizedTest(name = "{0}")
  @ValueSource(strings = {"-m64", "-m32"})
  void gdbNamesTheStrippedProgramsFunctionsAndGlobals(String flag) throws Exception {
    String gdb = DwarfDump.tool("quor.test.gdb");
    Program p = build("inspector-dwarf" + flag, flag);
    Path stripped = p.stripped();
    Path dwarf = p.dwarf();
    String nm = p.nm();
    assertTrue(p.made().out().contains("functions: "), p.made().out());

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
    map.append("0000000000004020 0000000000000008 a absolute_one\n"); // another type
    map.append("0000000000004030 0000000000000004 D g_data\n");
    Files.writeString(symbols, map.toString());

    InspectorTest.Run r =
        InspectorTest.run("dwarf", quor.testing.Files.systemElf(), symbols.toString(), dwarf.toString());
    assertEquals(0, r.status(), r.err());
    assertEquals(String.join(System.lineSeparator(), "functions: " + functions, "variables: 1",
                     "skipped without a size: 1", "skipped of other types: 1",
                     "skipped ending past 2^64: 0", "lines not in UTF-8 (read with U+FFFD): 0",
                     "written to " + dwarf, ""),
        r.out().substring(0, r.out().indexOf("debug with: ")));
    assertEquals(String.join(System.lineSeparator(),
                     DebuggerCommands.lines(systemElfTarget(dwarf.toString())))
            + System.lineSeparator(),
        r.out().substring(r.out().indexOf("debug with: ")));
    assertTrue(r.err().contains("quor: dwarf: " + (functions + 3) / 10 + " of "
                   + (functions + 3) + " symbols"),
        r.err());
    assertTrue(Files.size(dwarf) > 0);
  }

  /** What {@code quor dwarf} knows of the system ELF file when it writes `dwarf` for it. */
  static DebuggerCommands.Target systemElfTarget(String dwarf) {
    String path = quor.testing.Files.systemElf();
    try (quor.elf.Binary binary = quor.elf.Binary.parse(path);
         quor.dwarf.Editor editor = quor.dwarf.Editor.forBinary(binary)) {
      return new DebuggerCommands.Target(
          path, dwarf, binary.getImageBase() == 0, editor.getBuildId().length > 0, null);
    }
  }

  /**
   * What nm prints beyond plain t/T and data lines: a name that is not UTF-8, a range
   * that ends past 2^64, weak functions and objects, a symbol version. The DWARF made
   * of it verifies and names each usable symbol as gdb would look it up.
   */
  @Test
  void oddLinesOfAMapAreReadOrSkippedAndCounted() throws Exception {
    Path dir = quor.testing.Files.work("inspector-dwarf-odd");
    Path symbols = dir.resolve("odd.nm");
    Path dwarf = dir.resolve("odd.dwarf");
    java.io.ByteArrayOutputStream map = new java.io.ByteArrayOutputStream();
    map.writeBytes("0000000000001000 0000000000000010 T caf".getBytes(StandardCharsets.US_ASCII));
    map.write(0xe9); // 'é' in Latin-1, no UTF-8
    map.writeBytes(String.join("\n", "",
        "fffffffffffffff0 0000000000000020 T wraps_past_the_end",
        "fffffffffffffff0 0000000000000010 T ends_at_the_end",
        "0000000000001010 0000000000000010 W weak_function",
        "0000000000004000 0000000000000008 V weak_object",
        "0000000000001020 0000000000000010 T versioned@@LLVM_14",
        "0000000000004008 0000000000000004 D old@VERS_1.0", "")
                       .getBytes(StandardCharsets.US_ASCII));
    Files.write(symbols, map.toByteArray());

    InspectorTest.Run r =
        InspectorTest.run("dwarf", quor.testing.Files.systemElf(), symbols.toString(), dwarf.toString());
    assertEquals(0, r.status(), r.err());
    List<String> out = r.out().lines().toList();
    assertEquals(List.of("functions: 3", "variables: 2", "skipped without a size: 0",
                     "skipped of other types: 0", "skipped ending past 2^64: 2",
                     "lines not in UTF-8 (read with U+FFFD): 1"),
        out.subList(0, 6));
    String verify = DwarfDump.run(
        List.of(DwarfDump.tool("quor.test.llvm-dwarfdump"), "--verify", dwarf.toString()));
    assertTrue(verify.contains("No errors."), verify);
    String info = DwarfDump.run(
        List.of(DwarfDump.tool("quor.test.llvm-dwarfdump"), "--debug-info", dwarf.toString()));
    // llvm-dwarfdump shows the bytes of U+FFFD in octal.
    for (String name :
        List.of("caf\\357\\277\\275", "weak_function", "weak_object", "versioned", "old")) {
      assertTrue(info.contains("(\"" + name + "\")"), name + " in:\n" + info);
    }
    assertFalse(info.contains("@"), info);
    assertFalse(info.contains("_the_end"), info);
  }

  @Test
  void aMapWithoutAUsableSymbolIsAnErrorAndWritesNothing() throws Exception {
    Path dir = quor.testing.Files.work("inspector-dwarf-unusable");
    Path symbols = dir.resolve("unusable.nm");
    Files.writeString(symbols, "0000000000004010 B __bss_start\n                 U puts\n");
    Path out = dir.resolve("out.dwarf");
    InspectorTest.Run r =
        InspectorTest.run("dwarf", quor.testing.Files.systemElf(), symbols.toString(), out.toString());
    assertEquals(1, r.status(), r.out());
    assertEquals("quor: " + symbols + ": no function or global with a size"
            + System.lineSeparator(),
        r.err());
    assertFalse(Files.exists(out));
  }

  /** On a fat file --arch picks the slice; without it the first is taken; both are named. */
  @Test
  void aFatBinarysSliceIsPickedByArchAndNamed() throws Exception {
    String fat = quor.testing.MachOFiles.require("arm64-x86_64.fat");
    Path dir = quor.testing.Files.work("inspector-dwarf-fat");
    Path symbols = dir.resolve("fat.nm");
    Files.writeString(symbols, "0000000100000f00 0000000000000010 T _main\n");
    String out = dir.resolve("fat.dwarf").toString();
    InspectorTest.Run first = InspectorTest.run("dwarf", fat, symbols.toString(), out);
    assertEquals(0, first.status(), first.err());
    // No gdb or lldb command here: the file is for readers of DWARF by address.
    assertTrue(first.out().contains(fat + " is a Mach-O file: "), first.out());
    assertFalse(first.out().contains("debug with:"), first.out());
    String line = first.out().lines().findFirst().orElse("");
    assertTrue(line.matches("slice: (arm64|x86_64), 1 of 2"), first.out());
    String taken = line.substring("slice: ".length(), line.indexOf(','));
    String other = taken.equals("arm64") ? "x86_64" : "arm64";
    InspectorTest.Run second =
        InspectorTest.run("dwarf", "--arch", other, fat, symbols.toString(), out);
    assertEquals(0, second.status(), second.err());
    assertTrue(second.out().startsWith("slice: " + other + ", 2 of 2" + System.lineSeparator()),
        second.out());
    InspectorTest.Run none =
        InspectorTest.run("dwarf", "--arch", "powerpc", fat, symbols.toString(), out);
    assertEquals(1, none.status(), none.out());
    assertEquals("quor: " + fat + ": no slice powerpc (the file holds " + taken + ", " + other
            + ")" + System.lineSeparator(),
        none.err());
    InspectorTest.Run thin = InspectorTest.run(
        "dwarf", "--arch", "x86_64", quor.testing.Files.systemElf(), symbols.toString(), out);
    assertEquals(1, thin.status(), thin.out());
    assertTrue(thin.err().contains("this one is not fat"), thin.err());
  }

  @Test
  void aBinaryWithoutADebugFileFormIsAnInputError() throws Exception {
    Path dir = quor.testing.Files.work("inspector-dwarf-errors");
    Path symbols = dir.resolve("one.nm");
    Files.writeString(symbols, "0000000000001000 0000000000000010 T one\n");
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
    // The library's reason, through Editor.writeTo.
    assertEquals("quor: dwarf: " + missingFolder + ": DWARF editor: cannot create a file beside '"
            + missingFolder + "': No such file or directory" + System.lineSeparator(),
        r.err());
  }
}
