package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;

import java.nio.file.Path;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.Type;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;
import quor.testing.DwarfDump;
import quor.testing.Files;

/**
 * What debuggers need beyond the first methods, built through Java and read back by
 * llvm-dwarfdump: parameters at stack offsets, blocks nested in blocks with their own
 * variables, a prototyped function, a const qualifier, and a frame base on every
 * function that locates something from it.
 */
class DwarfScopesTest {
  /** One entry of the dump in short: depth, tag, name and location. */
  static String shape(DwarfDump.Die d) {
    return d.depth + " " + d.tag + (d.name().isEmpty() ? "" : " " + d.name())
        + (d.value("DW_AT_location").equals("<absent>") ? "" : " @ " + d.value("DW_AT_location"))
        + (d.value("DW_AT_low_pc").equals("<absent>") ? "" : " " + d.value("DW_AT_low_pc"));
  }

  @Test
  void blocksNestWithTheirOwnVariablesAndParametersHaveLocations() throws Exception {
    Path file = Files.work("dwarf-scopes").resolve("scopes.dwarf");
    try (Binary binary = Binary.parse(Files.systemElf());
         Editor editor = Editor.forBinary(binary);
         CompilationUnit unit = editor.createCompilationUnit()) {
      BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
      BaseType charType = unit.createBaseType("char", 1, BaseType.Encoding.SIGNED_CHAR);
      Type constChar = charType.getConstOf();
      unit.createVariable("message").setAddr(0x4000).setType(constChar.getPointerTo());

      Function shadow = unit.createFunction("shadow").setLowHigh(0x1000, 0x1100);
      assertSame(shadow, shadow.setPrototyped());
      Function.Parameter x = shadow.addParameter("x", intType);
      assertSame(x, x.setStackOffset(-0x24));
      shadow.createStackVariable("y").setStackOffset(-0x18).setType(intType);
      Function.LexicalBlock outer = shadow.addLexicalBlock(0x1010, 0x1080);
      outer.createStackVariable("x").setStackOffset(-0x1c).setType(intType);
      Function.LexicalBlock inner = outer.addLexicalBlock(0x1020, 0x1040);
      inner.createStackVariable("inner").setStackOffset(-0x20).setType(intType);
      outer.addLexicalBlock(0x1050, 0x1060); // a second nested block, empty
      shadow.addLexicalBlock(0x1080, 0x10a0); // a sibling of `outer`, after it
      shadow.addLabel(0x10a0, "done");

      // A function that locates only a parameter, and one only a block's variable.
      Function onlyParameter = unit.createFunction("only_parameter").setLowHigh(0x1100, 0x1110);
      onlyParameter.addParameter("p", intType).setStackOffset(8);
      Function onlyBlock = unit.createFunction("only_block").setLowHigh(0x1110, 0x1120);
      onlyBlock.addLexicalBlock(0x1112, 0x1118).createStackVariable("b").setStackOffset(-8);
      unit.createFunction("no_frame").setLowHigh(0x1120, 0x1130).setPrototyped();
      editor.write(file.toString());
    }
    DwarfDump.expectVerifies(file);
    List<DwarfDump.Die> dies = DwarfDump.entries(file);
    List<String> function = dies.stream()
                                .dropWhile(d -> !d.name().equals("shadow"))
                                .takeWhile(d -> !d.name().equals("only_parameter"))
                                .map(DwarfScopesTest::shape)
                                .collect(Collectors.toList());
    assertEquals(List.of("1 DW_TAG_subprogram shadow 0x0000000000001000",
                     "2 DW_TAG_formal_parameter x @ DW_OP_fbreg -36",
                     "2 DW_TAG_variable y @ DW_OP_fbreg -24",
                     "2 DW_TAG_lexical_block 0x0000000000001010",
                     "3 DW_TAG_variable x @ DW_OP_fbreg -28",
                     "3 DW_TAG_lexical_block 0x0000000000001020",
                     "4 DW_TAG_variable inner @ DW_OP_fbreg -32", "4 NULL",
                     "3 DW_TAG_lexical_block 0x0000000000001050", "3 NULL",
                     "2 DW_TAG_lexical_block 0x0000000000001080",
                     "2 DW_TAG_label done 0x00000000000010a0", "2 NULL"),
        function);

    DwarfDump.Die shadow = DwarfDump.find(dies, "DW_TAG_subprogram", "shadow");
    assertEquals("true", shadow.value("DW_AT_prototyped"));
    assertEquals("DW_OP_call_frame_cfa", shadow.value("DW_AT_frame_base"));
    for (String name : List.of("only_parameter", "only_block")) {
      assertEquals("DW_OP_call_frame_cfa",
          DwarfDump.find(dies, "DW_TAG_subprogram", name).value("DW_AT_frame_base"), name);
    }
    DwarfDump.Die noFrame = DwarfDump.find(dies, "DW_TAG_subprogram", "no_frame");
    assertEquals("<absent>", noFrame.value("DW_AT_frame_base"));
    assertEquals("true", noFrame.value("DW_AT_prototyped"));
    assertEquals("\"const char *\"", DwarfDump.find(dies, "DW_TAG_variable", "message").type());
  }

  @Test
  void destroyedOrNullObjectsChangeNothingAndMakeNothing() throws Exception {
    try (Binary binary = Binary.parse(Files.systemElf());
         Editor editor = Editor.forBinary(binary);
         CompilationUnit unit = editor.createCompilationUnit()) {
      BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
      Function function = unit.createFunction("f");
      Function.Parameter parameter = function.addParameter("p", intType);
      Function.LexicalBlock block = function.addLexicalBlock(0x10, 0x20);
      assertNotNull(block.createStackVariable("v"));
      assertNull(block.createStackVariable(null));
      parameter.destroy();
      block.destroy();
      intType.destroy();
      assertSame(parameter, parameter.setStackOffset(-8));
      assertNull(block.createStackVariable("w"));
      assertNull(block.addLexicalBlock(0x10, 0x18));
      assertNull(intType.getConstOf());
      function.destroy();
      assertSame(function, function.setPrototyped());
      assertNotNull(editor.getBuildId());
      editor.destroy();
      assertNull(editor.getBuildId());
    }
  }
}
