package quor.bench;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.PointerType;
import quor.dwarf.editor.Variable;

/**
 * The Java twin of quor_dwarf_bench: N functions (3 parameters and 2 stack variables
 * each) built through the bridge, then written. Prints the JNI calls per second of
 * the build and the MB/s of the write: bin/quor-bench dwarf [N] [ELF FILE].
 */
final class DwarfBench {
  /** Natives called per function: see build(). */
  static final int CALLS_PER_FUNCTION = 19;

  private DwarfBench() {}

  static void build(CompilationUnit unit, long count) {
    BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
    PointerType intPointer = intType.getPointerTo();
    for (long i = 0; i < count; i++) {
      long low = 0x100000 + i * 0x40;
      Function function = unit.createFunction("function_" + i); // 1
      function.setLowHigh(low, low + 0x30).setExternal().setReturnType(intType); // 3
      function.addParameter("a", intType).destroy(); // 2 each
      function.addParameter("b", intPointer).destroy();
      function.addParameter("c", intType).destroy();
      Variable x = function.createStackVariable("x"); // 4 each, with its destroy
      x.setStackOffset(-8).setType(intType);
      x.destroy();
      Variable y = function.createStackVariable("y");
      y.setStackOffset(-16).setType(intPointer);
      y.destroy();
      function.destroy(); // 1
    }
    intPointer.destroy();
    intType.destroy();
  }

  static void run(long count, String elf) throws IOException {
    Path folder = Files.createTempDirectory("quor-dwarf-bench-");
    Path out = folder.resolve("out.dwarf");
    try (quor.elf.Binary binary = quor.elf.Binary.parse(elf);
         Editor editor = Editor.forBinary(binary)) {
      if (editor == null) {
        System.err.println(elf + ": no DWARF editor for it");
        System.exit(1);
      }
      long start = System.nanoTime();
      try (CompilationUnit unit = editor.createCompilationUnit()) {
        build(unit, count);
      }
      double built = (System.nanoTime() - start) / 1e9;
      start = System.nanoTime();
      editor.write(out.toString());
      double written = (System.nanoTime() - start) / 1e9;
      double mb = Files.size(out) / 1e6;
      System.out.printf("%d functions built through Java in %.3f s: %.1f M JNI calls/s "
              + "(%d calls a function)%n",
          count, built, count * CALLS_PER_FUNCTION / built / 1e6, CALLS_PER_FUNCTION);
      System.out.printf("write: %.1f MB in %.3f s = %.0f MB/s%n", mb, written, mb / written);
    } finally {
      Files.deleteIfExists(out);
      Files.deleteIfExists(folder);
    }
  }
}
