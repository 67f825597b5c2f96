package quor.testing;

import java.io.IOException;
import java.nio.file.Path;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;

/**
 * One call of the API's checked forms in a JVM of its own (as another user):
 * {@code open-elf PATH}, {@code open-pe PATH}, {@code open-macho PATH}, {@code open-fat PATH}
 * or {@code write PATH}. Prints "ok", or "IOException: " and the message.
 */
public final class CheckedCall {
  private CheckedCall() {}

  public static void main(String[] args) {
    try {
      run(args[0], Path.of(args[1]));
      System.out.println("ok");
    } catch (IOException e) {
      System.out.println("IOException: " + e.getMessage());
    }
  }

  /** Does {@code call} on {@code path}; what it opened is closed again. */
  public static void run(String call, Path path) throws IOException {
    switch (call) {
      case "open-elf" -> quor.elf.Binary.open(path).close();
      case "open-pe" -> quor.pe.Binary.open(path).close();
      case "open-macho" -> quor.macho.Binary.open(path).close();
      case "open-fat" -> quor.macho.FatBinary.open(path).close();
      case "write" -> writeOneFunction(path);
      default -> throw new IllegalArgumentException(call);
    }
  }

  /** DWARF of one function over the system's ELF file, written to {@code path}. */
  private static void writeOneFunction(Path path) throws IOException {
    try (quor.elf.Binary binary = quor.elf.Binary.open(Path.of(Files.systemElf()));
         Editor editor = Editor.forBinary(binary);
         CompilationUnit unit = editor.createCompilationUnit();
         Function function = unit.createFunction("f")) {
      function.setLowHigh(0x1000, 0x1010);
      editor.writeTo(path);
    }
  }
}
