package quor.cli;

import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import quor.dwarf.Editor;
import quor.dwarf.editor.ArrayType;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.EnumType;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.FunctionType;
import quor.dwarf.editor.StructType;
import quor.dwarf.editor.Type;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;

/**
 * Rebuilds a program's debug information through the Java API from a recipe, what a
 * reverse engineer would know of it (tests/debuggers/debugger-oracle writes recipes
 * from the compiler's own DWARF), and prints the gdb and lldb commands that quor dwarf
 * prints for it.
 *
 * <p>{@code DwarfRebuild RECIPE BINARY OUT|- [DEBUG-DIR|-]...}, four arguments a
 * file. A recipe line is tab-separated, its name last:
 * <pre>
 * type ID base SIZE ENCODING NAME     type ID pointer TARGET      type ID const TARGET
 * type ID typedef TARGET NAME         type ID struct KIND SIZE NAME
 * type ID enum SIZE NAME              type ID array ELEMENT COUNT type ID function RETURN
 * type ID void                        member STRUCT TYPE OFFSET NAME
 * value ENUM VALUE NAME               parameter-type FUNCTION-TYPE TYPE
 * function ID LOW HIGH EXTERNAL PROTOTYPED RETURN NAME    ranges ID START END...
 * param FUNCTION TYPE LOCATION NAME   block ID PARENT LOW HIGH
 * local PARENT TYPE LOCATION NAME     global TYPE LOCATION EXTERNAL NAME
 * </pre>
 * A type "-" is void; a LOCATION is {@code fb}OFFSET (from the frame base),
 * {@code addr}ADDRESS, or "-" for none. Numbers are decimal, addresses hex.
 */
public final class DwarfRebuild {
  private DwarfRebuild() {}

  public static void main(String[] args) throws Exception {
    for (int i = 0; i + 3 < args.length; i += 4) {
      String debugDir = args[i + 3].equals("-") ? null : args[i + 3];
      rebuild(args[i], args[i + 1], args[i + 2].equals("-") ? null : args[i + 2], debugDir);
    }
  }

  static void rebuild(String recipe, String binaryPath, String out, String debugDir)
      throws Exception {
    List<String[]> lines = new ArrayList<>();
    for (String line : Files.readAllLines(Paths.get(recipe))) {
      if (!line.isBlank()) {
        lines.add(line.split("\t", -1));
      }
    }
    try (Binary binary = Binary.parse(binaryPath);
         Editor editor = Editor.forBinary(binary);
         CompilationUnit unit = editor.createCompilationUnit()) {
      unit.setProducer("quor DwarfRebuild");
      new Builder(unit).build(lines);
      byte[] buildId = editor.getBuildId();
      String file = debugDir != null ? DwarfCommand.debugFile(debugDir, buildId) : out;
      editor.write(file);
      DebuggerCommands.Target target = new DebuggerCommands.Target(
          binaryPath, file, binary.getImageBase() == 0, buildId.length > 0, debugDir);
      System.out.println("written\t" + file);
      System.out.println("gdb\t" + DebuggerCommands.gdb(target));
      System.out.println("lldb\t" + DebuggerCommands.lldb(target));
    }
  }

  /** The objects of one recipe, by their ids. */
  private static final class Builder {
    final CompilationUnit unit;
    final Type voidType;
    final Map<String, Type> types = new HashMap<>();
    final Map<String, Function> functions = new HashMap<>();
    final Map<String, Function.LexicalBlock> blocks = new HashMap<>();

    Builder(CompilationUnit unit) {
      this.unit = unit;
      this.voidType = unit.createVoidType();
    }

    Type type(String id) {
      if (id.equals("-")) {
        return voidType;
      }
      Type t = types.get(id);
      if (t == null) {
        throw new IllegalArgumentException("no type " + id);
      }
      return t;
    }

    void build(List<String[]> lines) {
      // Kinds that need no other type first, then those that refer to one, as their
      // targets come to exist: a structure may hold a pointer to itself.
      List<String[]> waiting = new ArrayList<>();
      for (String[] f : lines) {
        if (!f[0].equals("type")) {
          continue;
        }
        switch (f[2]) {
          case "base" -> types.put(f[1], unit.createBaseType(f[5], Integer.parseInt(f[3]),
                             BaseType.Encoding.valueOf(f[4])));
          case "struct" -> types.put(f[1],
              unit.createStructure(f[5], StructType.Type.valueOf(f[3]))
                  .setSize(Integer.parseInt(f[4])));
          case "enum" -> types.put(f[1], unit.createEnum(f[4]).setSize(Long.parseLong(f[3])));
          case "function" -> types.put(f[1], unit.createFunctionType(""));
          case "void" -> types.put(f[1], voidType);
          default -> waiting.add(f);
        }
      }
      while (!waiting.isEmpty()) {
        List<String[]> still = new ArrayList<>();
        for (String[] f : waiting) {
          if (!f[3].equals("-") && !types.containsKey(f[3])) {
            still.add(f);
            continue;
          }
          Type target = type(f[3]);
          switch (f[2]) {
            case "pointer" -> types.put(f[1], target.getPointerTo());
            case "const" -> types.put(f[1], target.getConstOf());
            case "typedef" -> types.put(f[1], unit.createTypedef(f[4], target));
            case "array" -> types.put(f[1], unit.createArray("", target, Integer.parseInt(f[4])));
            default -> throw new IllegalArgumentException("no type kind " + f[2]);
          }
        }
        if (still.size() == waiting.size()) {
          throw new IllegalArgumentException("types refer to types that never come");
        }
        waiting = still;
      }
      for (String[] f : lines) {
        switch (f[0]) {
          case "type" -> {
            if (f[2].equals("function")) {
              ((FunctionType) types.get(f[1])).setReturnType(type(f[3]));
            }
          }
          case "member" -> ((StructType) type(f[1])).addMember(f[4], type(f[2]),
              Long.parseLong(f[3]));
          case "value" -> ((EnumType) type(f[1])).addValue(f[3], Long.parseLong(f[2]));
          case "parameter-type" -> ((FunctionType) type(f[1])).addParameter(type(f[2]));
          case "function" -> function(f);
          case "ranges" -> {
            List<Function.Range> ranges = new ArrayList<>();
            for (int i = 2; i + 1 < f.length; i += 2) {
              ranges.add(new Function.Range(hex(f[i]), hex(f[i + 1])));
            }
            functions.get(f[1]).setRanges(ranges);
          }
          case "param" -> {
            Function.Parameter p = functions.get(f[1]).addParameter(f[4], type(f[2]));
            if (f[3].startsWith("fb")) {
              p.setStackOffset(Long.parseLong(f[3].substring(2)));
            }
          }
          case "block" -> {
            Function.LexicalBlock parent = blocks.get(f[2]);
            blocks.put(f[1], parent != null
                    ? parent.addLexicalBlock(hex(f[3]), hex(f[4]))
                    : functions.get(f[2]).addLexicalBlock(hex(f[3]), hex(f[4])));
          }
          case "local" -> {
            Function.LexicalBlock block = blocks.get(f[1]);
            Variable v = block != null ? block.createStackVariable(f[4])
                                       : functions.get(f[1]).createStackVariable(f[4]);
            locate(v, f[3]).setType(type(f[2]));
          }
          case "global" -> {
            Variable v = locate(unit.createVariable(f[4]), f[2]).setType(type(f[1]));
            if (f[3].equals("1")) {
              v.setExternal();
            }
          }
          default -> {}
        }
      }
    }

    void function(String[] f) {
      Function function = unit.createFunction(f[7]).setLowHigh(hex(f[2]), hex(f[3]));
      if (f[4].equals("1")) {
        function.setExternal();
      }
      if (f[5].equals("1")) {
        function.setPrototyped();
      }
      function.setReturnType(type(f[6]));
      functions.put(f[1], function);
    }

    static Variable locate(Variable v, String location) {
      if (location.startsWith("fb")) {
        v.setStackOffset(Long.parseLong(location.substring(2)));
      } else if (location.startsWith("addr")) {
        v.setAddr(hex(location.substring(4)));
      }
      return v;
    }

    static long hex(String text) {
      return Long.parseUnsignedLong(text.startsWith("0x") ? text.substring(2) : text, 16);
    }
  }
}
