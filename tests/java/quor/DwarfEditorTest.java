package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import quor.dwarf.Editor;
import quor.dwarf.editor.ArrayType;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.EnumType;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.FunctionType;
import quor.dwarf.editor.PointerType;
import quor.dwarf.editor.StructType;
import quor.dwarf.editor.Type;
import quor.dwarf.editor.TypeDef;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;
import quor.testing.DwarfDump;
import quor.testing.Files;

/**
 * One unit with an object of every kind, built through Java and written: the file
 * verifies, and every name, address, range, offset, encoding, size and type
 * reference reads back as given, the values that pass bit for bit included.
 */
class DwarfEditorTest {
  static final String MAX = "18446744073709551615"; // -1 as the library's unsigned 64 bits

  /** Builds everything; each setter answers its receiver. */
  static void build(CompilationUnit unit) {
    unit.setProducer("quor-java 1.0");
    for (BaseType.Encoding e : BaseType.Encoding.values()) {
      assertNotNull(unit.createBaseType("base_" + e.name().toLowerCase(), 4, e));
    }
    BaseType raw = unit.createBaseType("raw", -1, BaseType.Encoding.NONE);
    BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
    BaseType charType = unit.createBaseType("char", 1, BaseType.Encoding.SIGNED_CHAR);
    Type voidType = unit.createVoidType();
    assertEquals(Type.class, voidType.getClass());
    PointerType voidPointer = voidType.getPointerTo();
    PointerType intPointer = intType.getPointerTo();
    PointerType intPointerPointer = intPointer.getPointerTo();
    assertEquals(Type.class, unit.createGenericType("opaque_t").getClass());

    EnumType color = unit.createEnum("color");
    assertSame(color, color.setSize(2));
    color.addValue("RED", -1);
    color.addValue("GREEN", 0);
    color.addValue("LOWEST", Long.MIN_VALUE);
    color.addValue("BLUE", 7);

    StructType point = unit.createStructure("point", StructType.Type.STRUCT);
    PointerType pointPointer = point.getPointerTo();
    assertSame(point, point.setSize(16));
    point.addMember("x", intType, 0);
    point.addMember("y", intType, 4);
    point.addMember("next", pointPointer, 8);
    StructType widget = unit.createStructure("widget", StructType.Type.CLASS);
    widget.setSize(-1).addMember("impl", voidPointer, 0);
    unit.createStructure("number", StructType.Type.UNION).setSize(8).addMember("i", intType, 0);

    TypeDef myint = unit.createTypedef("myint", intType);
    TypeDef myint2 = unit.createTypedef("myint2", myint);
    ArrayType empty = unit.createArray("empty_arr", intType, 0);
    unit.createArray("huge_arr", charType, -1);
    unit.createArray("of_typedefs", myint2, 3);
    assertNotNull(empty);

    FunctionType callback = unit.createFunctionType("callback_t");
    assertSame(callback, callback.setReturnType(intType));
    callback.addParameter(intType);
    callback.addParameter(pointPointer);

    Function byAddress = unit.createFunction("by_address");
    assertSame(byAddress, byAddress.setAddress(0x1000));
    Function byLowHigh = unit.createFunction("by_low_high");
    assertSame(byLowHigh, byLowHigh.setLowHigh(0x1100, 0x1180));
    assertSame(byLowHigh, byLowHigh.setExternal());
    assertSame(byLowHigh, byLowHigh.setReturnType(intType));
    byLowHigh.addParameter("a", myint2);
    byLowHigh.addParameter("p", pointPointer);
    Variable local = byLowHigh.createStackVariable("local");
    assertSame(local, local.setStackOffset(-8));
    assertSame(local, local.setType(intType));
    byLowHigh.addLexicalBlock(0x1110, 0x1120);
    byLowHigh.addLabel(0x1130, "retry");
    Function byRanges = unit.createFunction("by_ranges");
    assertSame(byRanges, byRanges.setRanges(
        List.of(new Function.Range(0x1300, 0x1310), new Function.Range(0x1200, 0x1240))));
    byRanges.setReturnType(intPointerPointer);

    Variable counter = unit.createVariable("counter");
    assertSame(counter, counter.setAddr(0x4000));
    assertSame(counter, counter.setExternal());
    counter.setType(intType);
    unit.createVariable("colors").setAddr(0x4010).setType(color);
    unit.createVariable("handler").setAddr(0x4020).setType(callback.getPointerTo());
    unit.createVariable("raw_value").setAddr(0x4030).setType(raw);
  }

  @Test
  void everyKindVerifiesAndReadsBackAsBuilt() throws Exception {
    Path file = Files.work("dwarf").resolve("kinds.dwarf");
    try (Binary binary = Binary.parse(Files.systemElf());
         Editor editor = Editor.forBinary(binary)) {
      try (CompilationUnit unit = editor.createCompilationUnit()) {
        build(unit);
      }
      editor.write(file.toString());
    }
    DwarfDump.expectVerifies(file);
    List<DwarfDump.Die> dies = DwarfDump.entries(file);

    assertEquals("\"quor-java 1.0\"",
        DwarfDump.find(dies, "DW_TAG_compile_unit", "unit0").value("DW_AT_producer"));
    String[] encodings = {"<absent>", "DW_ATE_address", "DW_ATE_signed", "DW_ATE_signed_char",
        "DW_ATE_unsigned", "DW_ATE_unsigned_char", "DW_ATE_float", "DW_ATE_boolean"};
    for (BaseType.Encoding e : BaseType.Encoding.values()) {
      DwarfDump.Die die =
          DwarfDump.find(dies, "DW_TAG_base_type", "base_" + e.name().toLowerCase());
      assertEquals(encodings[e.ordinal()], die.value("DW_AT_encoding"), e.name());
      assertEquals("4", die.value("DW_AT_byte_size"));
    }
    assertEquals(MAX, DwarfDump.find(dies, "DW_TAG_base_type", "raw").value("DW_AT_byte_size"));

    List<String> pointees = DwarfDump.all(dies, "DW_TAG_pointer_type", "unit0")
                                .stream()
                                .map(DwarfDump.Die::type)
                                .sorted()
                                .collect(Collectors.toList());
    assertEquals(List.of("\"int (int, point *)\"", "\"int *\"", "\"int\"", "\"point\"",
                     "<absent>"),
        pointees);
    DwarfDump.find(dies, "DW_TAG_unspecified_type", "opaque_t");

    assertEquals("2", DwarfDump.find(dies, "DW_TAG_enumeration_type", "color")
                          .value("DW_AT_byte_size"));
    String[][] enumerators = {
        {"RED", "-1"}, {"GREEN", "0"}, {"LOWEST", "-9223372036854775808"}, {"BLUE", "7"}};
    for (String[] e : enumerators) {
      assertEquals(e[1],
          DwarfDump.find(dies, "DW_TAG_enumerator", e[0], "color").value("DW_AT_const_value"));
    }

    String[][] members = {// tag, aggregate, size, member, type, offset
        {"DW_TAG_structure_type", "point", "16", "x", "\"int\"", "0"},
        {"DW_TAG_structure_type", "point", "16", "y", "\"int\"", "4"},
        {"DW_TAG_structure_type", "point", "16", "next", "\"point *\"", "8"},
        {"DW_TAG_class_type", "widget", MAX, "impl", "\"void *\"", "0"},
        {"DW_TAG_union_type", "number", "8", "i", "\"int\"", "0"}};
    for (String[] m : members) {
      assertEquals(m[2], DwarfDump.find(dies, m[0], m[1]).value("DW_AT_byte_size"), m[1]);
      DwarfDump.Die member = DwarfDump.find(dies, "DW_TAG_member", m[3], m[1]);
      assertEquals(m[4], member.type(), m[3]);
      assertEquals(m[5], member.value("DW_AT_data_member_location"), m[3]);
    }

    assertEquals("\"int\"", DwarfDump.find(dies, "DW_TAG_typedef", "myint").type());
    assertEquals("\"myint\"", DwarfDump.find(dies, "DW_TAG_typedef", "myint2").type());
    assertEquals("\"myint2\"", DwarfDump.find(dies, "DW_TAG_array_type", "of_typedefs").type());
    String[][] counts = {{"empty_arr", "0"}, {"huge_arr", MAX}, {"of_typedefs", "3"}};
    for (String[] c : counts) {
      int at = dies.indexOf(DwarfDump.find(dies, "DW_TAG_array_type", c[0]));
      assertEquals("DW_TAG_subrange_type", dies.get(at + 1).tag);
      assertEquals(c[1], dies.get(at + 1).value("DW_AT_count"), c[0]);
    }
    assertEquals("\"int\"", DwarfDump.find(dies, "DW_TAG_subroutine_type", "callback_t").type());
    assertEquals(List.of("\"int\"", "\"point *\""),
        DwarfDump.all(dies, "DW_TAG_formal_parameter", "callback_t")
            .stream()
            .map(DwarfDump.Die::type)
            .collect(Collectors.toList()));

    DwarfDump.Die byAddress = DwarfDump.find(dies, "DW_TAG_subprogram", "by_address");
    assertEquals("0x0000000000001000", byAddress.value("DW_AT_low_pc"));
    assertEquals("<absent>", byAddress.value("DW_AT_high_pc"));
    DwarfDump.Die byLowHigh = DwarfDump.find(dies, "DW_TAG_subprogram", "by_low_high");
    assertEquals("0x0000000000001100", byLowHigh.value("DW_AT_low_pc"));
    assertEquals("0x0000000000001180", byLowHigh.value("DW_AT_high_pc"));
    assertEquals("true", byLowHigh.value("DW_AT_external"));
    assertEquals("\"int\"", byLowHigh.type());
    assertEquals("\"myint2\"",
        DwarfDump.find(dies, "DW_TAG_formal_parameter", "a", "by_low_high").type());
    assertEquals("\"point *\"",
        DwarfDump.find(dies, "DW_TAG_formal_parameter", "p", "by_low_high").type());
    DwarfDump.Die local = DwarfDump.find(dies, "DW_TAG_variable", "local", "by_low_high");
    assertEquals("DW_OP_fbreg -8", local.value("DW_AT_location"));
    assertEquals("\"int\"", local.type());
    DwarfDump.Die block = DwarfDump.all(dies, "DW_TAG_lexical_block", "by_low_high").get(0);
    assertEquals("0x0000000000001110", block.value("DW_AT_low_pc"));
    assertEquals("0x0000000000001120", block.value("DW_AT_high_pc"));
    assertEquals("0x0000000000001130",
        DwarfDump.find(dies, "DW_TAG_label", "retry", "by_low_high").value("DW_AT_low_pc"));
    DwarfDump.Die byRanges = DwarfDump.find(dies, "DW_TAG_subprogram", "by_ranges");
    String ranges = byRanges.value("DW_AT_ranges");
    assertEquals(true,
        ranges.contains("[0x0000000000001300, 0x0000000000001310) "
            + "[0x0000000000001200, 0x0000000000001240)"),
        ranges);
    assertEquals("\"int **\"", byRanges.type());

    String[][] globals = {// name, location, external, type
        {"counter", "DW_OP_addr 0x4000", "true", "\"int\""},
        {"colors", "DW_OP_addr 0x4010", "<absent>", "\"color\""},
        {"handler", "DW_OP_addr 0x4020", "<absent>", "\"int (*)(int, point *)\""},
        {"raw_value", "DW_OP_addr 0x4030", "<absent>", "\"raw\""}};
    for (String[] g : globals) {
      DwarfDump.Die global = DwarfDump.find(dies, "DW_TAG_variable", g[0], "unit0");
      assertEquals(g[1], global.value("DW_AT_location"), g[0]);
      assertEquals(g[2], global.value("DW_AT_external"), g[0]);
      assertEquals(g[3], global.type(), g[0]);
    }
  }
}
