package contractside;

import java.util.List;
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

/**
 * DWARF for a parsed ELF file: one object of every kind, each setter, the write, and
 * the destroy of every object, those added to another first.
 */
final class Dwarf {
  private Dwarf() {}

  static void drive(String name, String binaryPath, String out) {
    quor.elf.Binary binary = quor.elf.Binary.parse(binaryPath);
    Editor editor = Editor.forBinary(binary);
    CompilationUnit unit = editor.createCompilationUnit();
    unit.setProducer("contract side");

    BaseType integer = unit.createBaseType("spec_int", 4, BaseType.Encoding.SIGNED);
    PointerType pointer = integer.getPointerTo();
    Type voidType = unit.createVoidType();
    Type opaque = unit.createGenericType("spec_opaque");
    StructType struct = unit.createStructure("spec_struct", StructType.Type.STRUCT);
    Report.put(name + ".setSizeReturnsItself", struct.setSize(16) == struct);
    Report.put(name + ".member",
        struct.addMember("spec_member", pointer, 8) != null); // no destroy: a member has no natives
    EnumType enumType = unit.createEnum("spec_enum").setSize(4);
    EnumType.Value value = enumType.addValue("SPEC_VALUE", -1);
    TypeDef typedef = unit.createTypedef("spec_typedef", struct);
    ArrayType array = unit.createArray("spec_array", integer, 3);
    FunctionType functionType = unit.createFunctionType("spec_function_type");
    functionType.setReturnType(integer);
    FunctionType.Parameter typeParameter = functionType.addParameter(pointer);

    Function function = unit.createFunction("spec_function");
    Report.put(name + ".settersReturnThemselves",
        function.setLowHigh(0x1000, 0x1040) == function && function.setExternal() == function
            && function.setReturnType(integer) == function);
    Function.Parameter parameter = function.addParameter("spec_parameter", typedef);
    Variable local = function.createStackVariable("spec_local").setStackOffset(-8).setType(array);
    Function.LexicalBlock block = function.addLexicalBlock(0x1010, 0x1020);
    Function.Label label = function.addLabel(0x1018, "spec_label");
    Function ranged = unit.createFunction("spec_ranged")
                          .setRanges(List.of(new Function.Range(0x2000, 0x2010),
                              new Function.Range(0x2020, 0x2030)));
    Function placed = unit.createFunction("spec_placed").setAddress(0x3000).setReturnType(voidType);
    Variable global =
        unit.createVariable("spec_global").setAddr(0x4000).setExternal().setType(enumType);
    Variable opaqueGlobal =
        unit.createVariable("spec_opaque_global").setAddr(0x4010).setType(opaque);
    editor.write(out);

    value.destroy();
    Report.destroyed("quor/dwarf/editor/EnumType$Value");
    typeParameter.destroy();
    Report.destroyed("quor/dwarf/editor/FunctionType$Parameter");
    parameter.destroy();
    Report.destroyed("quor/dwarf/editor/Function$Parameter", true);
    local.destroy();
    Report.destroyed("quor/dwarf/editor/Variable");
    block.destroy();
    Report.destroyed("quor/dwarf/editor/Function$LexicalBlock");
    label.destroy();
    Report.destroyed("quor/dwarf/editor/Function$Label");
    for (Function f : new Function[] {function, ranged, placed}) {
      f.destroy();
      Report.destroyed("quor/dwarf/editor/Function");
    }
    for (Variable v : new Variable[] {global, opaqueGlobal}) {
      v.destroy();
      Report.destroyed("quor/dwarf/editor/Variable");
    }
    for (Type t : new Type[] {
             integer, pointer, voidType, opaque, struct, enumType, typedef, array, functionType}) {
      t.destroy();
      Report.destroyed("quor/dwarf/editor/Type");
    }
    unit.destroy();
    Report.destroyed("quor/dwarf/editor/CompilationUnit");
    editor.destroy();
    Report.destroyed("quor/dwarf/Editor");
    binary.destroy();
    Report.destroyed("quor/generic/Binary");
  }
}
