package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;

import ghidra.util.Msg;
import java.io.IOException;
import java.lang.reflect.Field;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.EnumType;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.FunctionType;
import quor.dwarf.editor.StructType;
import quor.dwarf.editor.Type;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;
import quor.testing.DwarfDump;
import quor.testing.Files;
import quor.testing.Records;

/**
 * The DWARF editor's natives at their edges: null and destroyed objects, lists of the
 * wrong elements, what write logs and what it refuses, the enums' order.
 */
class DwarfBridgeTest {
  static long impl(Object object) throws ReflectiveOperationException {
    Class<?> c = object.getClass();
    while (true) {
      try {
        Field field = c.getDeclaredField("impl");
        field.setAccessible(true);
        return field.getLong(object);
      } catch (NoSuchFieldException e) {
        c = c.getSuperclass();
      }
    }
  }

  static Editor editor() {
    Binary binary = Binary.parse(Files.systemElf());
    assertNotNull(binary);
    Editor editor = Editor.forBinary(binary);
    binary.destroy(); // the editor keeps what it needs of it
    assertNotNull(editor);
    return editor;
  }

  static Path work(String name) throws IOException {
    return Files.work("dwarf-bridge").resolve(name);
  }

  /** The constants of `enum class NAME` in one of QUOR's public DWARF headers. */
  static List<String> quorEnumerators(String header, String name) throws IOException {
    Path path = Paths.get(System.getProperty("quor.test.sources"), "..", "QUOR", "include",
        "QUOR", "DWARF", "editor", header);
    String text = java.nio.file.Files.readString(path);
    Matcher m = Pattern.compile("enum class " + name + "\\s*:[^{]*\\{([^}]*)\\}").matcher(text);
    assertTrue(m.find(), name + " in " + path);
    return Arrays.stream(m.group(1).split(","))
        .map(s -> s.replaceAll("=.*", "").trim())
        .filter(s -> !s.isEmpty())
        .collect(Collectors.toList());
  }

  static List<String> names(Enum<?>[] constants) {
    return Arrays.stream(constants).map(Enum::name).collect(Collectors.toList());
  }

  @Test
  void theEnumsDeclareQuorsConstantsInQuorsOrder() throws IOException {
    assertEquals(quorEnumerators("BaseType.hpp", "ENCODING"), names(BaseType.Encoding.values()));
    assertEquals(quorEnumerators("StructType.hpp", "TYPE"), names(StructType.Type.values()));
  }

  @Test
  void nullAndDestroyedObjectsGetTheDefaultAndReachNothing() throws Exception {
    assertNull(Editor.forBinary(null));
    Binary gone = Binary.parse(Files.systemElf());
    gone.destroy();
    assertNull(Editor.forBinary(gone));

    Path file = work("defaults.dwarf");
    try (Editor editor = editor(); CompilationUnit unit = editor.createCompilationUnit()) {
      Type intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
      Type destroyedType = unit.createBaseType("destroyed_t", 4, BaseType.Encoding.SIGNED);
      destroyedType.destroy();
      assertNull(unit.createFunction(null));
      assertNull(unit.createTypedef("null_aliased", null));
      assertNull(unit.createTypedef("destroyed_aliased", destroyedType));
      assertNull(unit.createStructure("no_kind", null));
      assertNull(unit.createBaseType("no_encoding", 4, null));
      assertNull(unit.createArray("no_element", null, 1));
      assertNull(unit.createArray(null, intType, 1));

      Function kept = unit.createFunction("kept");
      kept.setLowHigh(0x1000, 0x1010).setReturnType(intType);
      assertSame(kept, kept.setReturnType(null));
      assertSame(kept, kept.setReturnType(destroyedType));
      assertSame(kept, kept.setRanges(null));
      assertNull(kept.addParameter(null, intType));
      assertNull(kept.addParameter("p", null));
      assertNull(kept.createStackVariable(null));
      assertNull(kept.addLabel(0x1004, null));
      Variable variable = unit.createVariable("variable");
      assertSame(variable, variable.setAddr(0x2000).setType(intType).setType(null));
      StructType s = unit.createStructure("s", StructType.Type.STRUCT);
      assertNull(s.addMember(null, intType, 0));
      assertNull(s.addMember("m", null, 0));
      EnumType e = unit.createEnum("e");
      assertNull(e.addValue(null, 1));
      FunctionType ft = unit.createFunctionType("ft");
      assertSame(ft, ft.setReturnType(null));
      assertNull(ft.addParameter(null));

      Function destroyed = unit.createFunction("destroyed");
      destroyed.destroy();
      assertEquals(0, impl(destroyed));
      assertSame(destroyed, destroyed.setAddress(1));
      assertSame(destroyed, destroyed.setRanges(List.of()));
      assertNull(destroyed.addParameter("p", intType));
      assertNull(destroyed.addLexicalBlock(0, 1));
      variable.destroy();
      assertSame(variable, variable.setStackOffset(-8));
      intType.destroy();
      assertNull(intType.getPointerTo());
      s.destroy();
      assertSame(s, s.setSize(3));
      assertNull(s.addMember("late", unit.createVoidType(), 0));
      editor.write(file.toString());
    }
    List<DwarfDump.Die> dies = DwarfDump.entries(file);
    for (String absent : new String[] {"null_aliased", "destroyed_aliased", "no_kind",
             "no_encoding", "no_element"}) {
      assertTrue(dies.stream().noneMatch(d -> d.name().equals(absent)), absent);
    }
    DwarfDump.Die kept = DwarfDump.find(dies, "DW_TAG_subprogram", "kept");
    assertEquals("\"int\"", kept.type());
    assertEquals("0x0000000000001000", kept.value("DW_AT_low_pc"));
    assertEquals(List.of(), DwarfDump.all(dies, "DW_TAG_formal_parameter", "kept"));
    assertEquals("DW_OP_addr 0x2000",
        DwarfDump.find(dies, "DW_TAG_variable", "variable").value("DW_AT_location"));
    assertEquals("\"int\"", DwarfDump.find(dies, "DW_TAG_variable", "variable").type());
    assertEquals("0", DwarfDump.find(dies, "DW_TAG_structure_type", "s").value("DW_AT_byte_size"));
  }

  @SuppressWarnings("unchecked")
  static List<Function.Range> foreign(Object... elements) {
    return (List<Function.Range>) (List<?>) new ArrayList<>(Arrays.asList(elements));
  }

  @Test
  void aListOfOtherElementsChangesNothingAndIsLogged() throws Exception {
    Path file = work("ranges.dwarf");
    List<List<Function.Range>> lists = List.of(foreign("a string"),
        foreign(new Function.Range(0x10, 0x20), null), foreign(new long[] {1, 2}),
        foreign(new Function.Range(0x10, 0x20), Long.valueOf(5)));
    try (Editor editor = editor(); CompilationUnit unit = editor.createCompilationUnit()) {
      for (int i = 0; i < lists.size(); i++) {
        Function f = unit.createFunction("f" + i).setLowHigh(0x1000, 0x1010);
        int mark = Msg.mark();
        assertSame(f, f.setRanges(lists.get(i)));
        assertEquals(List.of("setRanges: the list holds something other than Function.Range; "
                         + "the ranges are left as they were"),
            Records.messages(Msg.sinceOnThisThread(mark), "warn"), String.valueOf(i));
      }
      unit.createFunction("empty").setLowHigh(0x2000, 0x2010).setRanges(List.of());
      unit.createFunction("inverted").setRanges(List.of(new Function.Range(0x300, 0x2f0)));
      editor.write(file.toString());
    }
    List<DwarfDump.Die> dies = DwarfDump.entries(file);
    for (int i = 0; i < lists.size(); i++) {
      DwarfDump.Die f = DwarfDump.find(dies, "DW_TAG_subprogram", "f" + i);
      assertEquals("0x0000000000001000", f.value("DW_AT_low_pc"), "f" + i);
      assertEquals("<absent>", f.value("DW_AT_ranges"), "f" + i);
    }
    DwarfDump.Die empty = DwarfDump.find(dies, "DW_TAG_subprogram", "empty");
    assertEquals("<absent>", empty.value("DW_AT_low_pc"));
    assertFalse(empty.value("DW_AT_ranges").contains("["), empty.value("DW_AT_ranges"));
    assertTrue(DwarfDump.find(dies, "DW_TAG_subprogram", "inverted")
                   .value("DW_AT_ranges")
                   .contains("[0x0000000000000300, 0x00000000000002f0)"));
  }

  @Test
  void writeLogsOnlyWhatItWrote() throws Exception {
    Path folder = Files.work("dwarf-write");
    Path good = folder.resolve("out.dwarf");
    Path missing = folder.resolve("no-such-folder").resolve("out.dwarf");
    String withNul = folder + "/nul\0suffix"; // no Path holds it
    try (Editor editor = editor()) {
      editor.createCompilationUnit().createFunction("f").setLowHigh(0x10, 0x20);
      int mark = Msg.mark();
      editor.write(good.toString());
      editor.write(good.toString());
      editor.write(missing.toString());
      editor.write(withNul);
      List<Msg.Record> records = Msg.sinceOnThisThread(mark);
      assertEquals(List.of("DWARF written to " + good, "DWARF written to " + good),
          Records.messages(records, "info"));
      List<String> errors = Records.messages(records, "error");
      assertEquals(2, errors.size(), errors.toString());
      assertTrue(errors.get(0).startsWith("DWARF editor: cannot create a file beside '"
                     + missing + "'"),
          errors.get(0));
      assertEquals(
          "DWARF not written: the path holds U+0000 or an unpaired surrogate", errors.get(1));
      for (Msg.Record r : records) {
        assertEquals("ghidra-quor", r.originator);
      }
    }
    assertTrue(java.nio.file.Files.isRegularFile(good));
    assertFalse(java.nio.file.Files.exists(folder.resolve("nul")));
    try (java.util.stream.Stream<Path> listing = java.nio.file.Files.list(folder)) {
      assertEquals(List.of(good), listing.collect(Collectors.toList()));
    }
  }

  @Test
  void aNameHoldingUPlus0000IsCutThereWithAWarningNamingItsOwner() throws Exception {
    Path file = work("nul-names.dwarf");
    try (Editor editor = editor(); CompilationUnit unit = editor.createCompilationUnit()) {
      int mark = Msg.mark();
      Function f = unit.createFunction("main\0hidden").setLowHigh(0x1000, 0x1010);
      BaseType intType = unit.createBaseType("int\0", 4, BaseType.Encoding.SIGNED);
      f.addParameter("argc\0x", intType).destroy();
      unit.createStructure("point\0x", StructType.Type.STRUCT).addMember("x\0y", intType, 0);
      unit.createFunction("plain").setLowHigh(0x2000, 0x2010);
      String cut = " holds U+0000 after %d bytes: it is cut there, as a DWARF string ends at "
          + "its NUL (%d bytes dropped)";
      assertEquals(List.of("DWARF editor: the name of function \"main\"" + String.format(cut, 4, 7),
              "DWARF editor: the name of base type \"int\"" + String.format(cut, 3, 1),
              "DWARF editor: the name of parameter \"argc\" of function \"main\""
                  + String.format(cut, 4, 2),
              "DWARF editor: the name of structure \"point\"" + String.format(cut, 5, 2),
              "DWARF editor: the name of member \"x\" of structure \"point\""
                  + String.format(cut, 1, 2)),
          Records.messages(Msg.sinceOnThisThread(mark), "warn"));
      editor.write(file.toString());
    }
    List<DwarfDump.Die> dies = DwarfDump.entries(file);
    DwarfDump.find(dies, "DW_TAG_subprogram", "main");
    DwarfDump.find(dies, "DW_TAG_formal_parameter", "argc", "main");
    DwarfDump.find(dies, "DW_TAG_member", "x", "point");
  }

  @Test
  void aFifoIsRefusedAndLeftAlone() throws Exception {
    Path fifo = Files.work("dwarf-fifo").resolve("pipe");
    java.nio.file.Files.deleteIfExists(fifo);
    DwarfDump.run(List.of("mkfifo", fifo.toString()));
    try (Editor editor = editor()) {
      int mark = Msg.mark();
      editor.write(fifo.toString());
      assertEquals(List.of(), Records.messages(Msg.sinceOnThisThread(mark), "info"));
      assertEquals(List.of("DWARF editor: cannot replace '" + fifo
                       + "': not a regular file; it is left alone"),
          Records.messages(Msg.sinceOnThisThread(mark), "error"));
    }
    assertTrue(java.nio.file.Files.exists(fifo));
    assertFalse(java.nio.file.Files.isRegularFile(fifo));
  }

  @Test
  void anArchitectureWithoutADebugFileFormGetsNoEditor() throws Exception {
    String clang = DwarfDump.tool("quor.test.clang");
    Path source = Files.work("dwarf-arch").resolve("f.c");
    Path object = source.resolveSibling("f-riscv64.o");
    java.nio.file.Files.writeString(source, "int f(void) { return 1; }\n");
    DwarfDump.run(List.of(clang, "--target=riscv64-unknown-elf", "-ffreestanding", "-c",
        source.toString(), "-o", object.toString()));
    try (Binary binary = Binary.parse(object.toString())) {
      assertNotNull(binary);
      int mark = Msg.mark();
      assertNull(Editor.forBinary(binary));
      assertEquals(List.of(), Msg.sinceOnThisThread(mark));
    }
  }

  @Test
  void factoriesMakeNewObjectsOfTheClassTheirSignatureNames() throws Exception {
    try (Editor editor = editor()) {
      CompilationUnit first = editor.createCompilationUnit();
      CompilationUnit second = editor.createCompilationUnit();
      assertNotSame(first, second);
      Type t = first.createGenericType("t");
      assertNotSame(t.getPointerTo(), t.getPointerTo());
      assertEquals(Type.class, first.createVoidType().getClass());
      StructType.Member member =
          first.createStructure("s", StructType.Type.UNION).addMember("m", t, 0);
      assertNotNull(member);
      assertEquals(0, impl(member)); // it holds nothing native
      Function f = first.createFunction("f");
      assertEquals(Variable.class, f.createStackVariable("v").getClass());
      Function.Parameter parameter = f.addParameter("p", t);
      assertTrue(impl(parameter) != 0);
      int mark = Msg.mark();
      parameter.destroy();
      parameter.destroy();
      assertEquals(0, impl(parameter));
      if (Records.debugRun()) {
        assertEquals(List.of("Destroying: quor/dwarf/editor/Function$Parameter",
                         "Destroying: quor/dwarf/editor/Function$Parameter"),
            Records.messages(Msg.sinceOnThisThread(mark), "debug"));
      }
      mark = Msg.mark();
      EnumType e = first.createEnum("e");
      EnumType.Value value = e.addValue("A", 1);
      e.destroy();
      value.destroy();
      first.destroy();
      editor.destroy();
      if (Records.debugRun()) {
        assertEquals(List.of("Destroying: quor/dwarf/editor/Type",
                         "Destroying: quor/dwarf/editor/EnumType$Value",
                         "Destroying: quor/dwarf/editor/CompilationUnit",
                         "Destroying: quor/dwarf/Editor"),
            Records.messages(Msg.sinceOnThisThread(mark), "debug"));
      }
      assertTrue(impl(second) != 0); // destroying the editor leaves its units alone
      second.destroy();
    }
  }
}
