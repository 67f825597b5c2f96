package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.StructType;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;
import quor.testing.DwarfDump;
import quor.testing.Files;

/**
 * Java objects destroyed in any order: no crash, what remains stays usable, and a
 * write after they are gone still carries everything that was built.
 */
class DwarfLifetimeTest {
  enum Step { BINARY, EDITOR, UNIT, FUNCTION, TYPES, VARIABLE, PARTS, WRITE }

  static Stream<Arguments> orders() {
    return Stream.of(
        Arguments.of("binary_before_editor", List.of(Step.BINARY, Step.WRITE, Step.EDITOR,
            Step.UNIT, Step.FUNCTION, Step.TYPES, Step.VARIABLE, Step.PARTS)),
        Arguments.of("editor_before_units", List.of(Step.EDITOR, Step.UNIT, Step.FUNCTION,
            Step.PARTS, Step.TYPES, Step.VARIABLE, Step.BINARY)),
        Arguments.of("unit_before_its_functions", List.of(Step.UNIT, Step.WRITE, Step.FUNCTION,
            Step.TYPES, Step.PARTS, Step.VARIABLE, Step.EDITOR, Step.BINARY)),
        Arguments.of("types_before_their_users", List.of(Step.TYPES, Step.WRITE, Step.PARTS,
            Step.FUNCTION, Step.VARIABLE, Step.UNIT, Step.EDITOR, Step.BINARY)),
        Arguments.of("everything_but_the_editor_before_write", List.of(Step.PARTS,
            Step.VARIABLE, Step.FUNCTION, Step.TYPES, Step.UNIT, Step.BINARY, Step.WRITE,
            Step.EDITOR)));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("orders")
  void anyDestroyOrderLosesNothing(String name, List<Step> steps) throws Exception {
    Binary binary = Binary.parse(Files.systemElf());
    Editor editor = Editor.forBinary(binary);
    assertNotNull(editor);
    CompilationUnit unit = editor.createCompilationUnit();
    BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
    StructType point = unit.createStructure("point", StructType.Type.STRUCT);
    point.setSize(8).addMember("x", intType, 0);
    Function function = unit.createFunction("f").setLowHigh(0x1000, 0x1040);
    function.setReturnType(point);
    Variable global = unit.createVariable("g").setAddr(0x2000).setType(intType);
    List<AutoCloseable> parts = new ArrayList<>(List.of(function.addParameter("p", intType),
        function.addLexicalBlock(0x1010, 0x1020), function.addLabel(0x1030, "l"),
        function.createStackVariable("v").setStackOffset(-8).setType(point)));

    Path file = Files.work("dwarf-lifetime").resolve(name + ".dwarf");
    boolean written = false;
    for (Step step : steps) {
      switch (step) {
        case BINARY -> binary.destroy();
        case EDITOR -> editor.destroy();
        case UNIT -> unit.destroy();
        case FUNCTION -> function.destroy();
        case TYPES -> {
          intType.destroy();
          point.destroy();
        }
        case VARIABLE -> global.destroy();
        case PARTS -> {
          for (AutoCloseable part : parts) {
            part.close();
          }
        }
        case WRITE -> {
          editor.write(file.toString());
          written = true;
        }
      }
    }
    // A second destroy of everything only logs again.
    for (AutoCloseable o : List.of(binary, editor, unit, function, intType, point, global)) {
      o.close();
    }
    if (!written) {
      return; // the editor went first: nothing can write, nothing crashed
    }
    List<DwarfDump.Die> dies = DwarfDump.entries(file);
    DwarfDump.Die f = DwarfDump.find(dies, "DW_TAG_subprogram", "f");
    assertEquals("\"point\"", f.type());
    assertEquals("0x0000000000001000", f.value("DW_AT_low_pc"));
    assertEquals("\"int\"", DwarfDump.find(dies, "DW_TAG_formal_parameter", "p", "f").type());
    assertEquals("\"point\"", DwarfDump.find(dies, "DW_TAG_variable", "v", "f").type());
    DwarfDump.find(dies, "DW_TAG_label", "l", "f");
    assertEquals(1, DwarfDump.all(dies, "DW_TAG_lexical_block", "f").size());
    assertEquals("\"int\"", DwarfDump.find(dies, "DW_TAG_member", "x", "point").type());
    assertEquals("\"int\"", DwarfDump.find(dies, "DW_TAG_variable", "g").type());
  }
}
