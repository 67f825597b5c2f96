package quor.cli;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.Variable;
import quor.generic.Binary;

/**
 * {@code dwarf [--arch NAME] BINARY SYMBOLS OUT}: builds DWARF for BINARY from
 * SYMBOLS, a symbol map as {@code nm -S --defined-only} prints it (see
 * {@link SymbolMap}), and writes it to OUT. A map with no usable symbol is an error
 * and writes nothing. On a fat Mach-O BINARY, NAME picks the slice; without it the
 * first slice that parses is taken, and named.
 */
final class DwarfCommand {
  /** From this many symbols on, progress goes to stderr. */
  static final int PROGRESS_FROM = 10_000;

  private DwarfCommand() {}

  static int run(List<String> args, PrintStream out, PrintStream err) throws UsageError {
    List<String> operands = new ArrayList<>(args);
    String arch = null;
    if (!operands.isEmpty() && operands.get(0).equals("--arch")) {
      if (operands.size() < 2) {
        throw new UsageError("dwarf: --arch expects a NAME");
      }
      arch = operands.get(1);
      operands = operands.subList(2, operands.size());
    }
    if (operands.size() != 3) {
      throw new UsageError("dwarf: expects [--arch NAME] BINARY SYMBOLS OUT");
    }
    String binaryPath = operands.get(0);
    String symbols = operands.get(1);
    String output = operands.get(2);
    try {
      Inputs.checkReadable(binaryPath);
      Inputs.checkReadable(symbols);
      SymbolMap.Counts counts = new SymbolMap.Counts();
      List<String> lines = SymbolMap.read(Paths.get(symbols), counts);
      try (DwarfTarget target = DwarfTarget.open(binaryPath, arch);
           Editor editor = forBinary(target.binary(), binaryPath)) {
        if (target.slice() != null) {
          out.println("slice: " + target.slice());
        }
        try (CompilationUnit unit = editor.createCompilationUnit()) {
          unit.setProducer("quor dwarf");
          add(unit, lines, counts, err);
        }
        if (counts.functions + counts.variables == 0) {
          err.println("quor: " + symbols + ": no function or global with a size");
          return 1;
        }
        try {
          editor.writeTo(Paths.get(output));
        } catch (IOException e) {
          err.println("quor: dwarf: " + InputError.of(output, e).getMessage());
          return 1;
        }
      }
      out.println("functions: " + counts.functions);
      out.println("variables: " + counts.variables);
      out.println("skipped without a size: " + counts.withoutSize);
      out.println("skipped of other types: " + counts.otherTypes);
      out.println("skipped ending past 2^64: " + counts.wrapping);
      out.println("lines not in UTF-8 (read with U+FFFD): " + counts.badUtf8);
      out.println("written to " + output);
      out.println("debug with: " + gdbCommand(output, binaryPath));
      return 0;
    } catch (InputError e) {
      err.println("quor: " + e.getMessage());
      return 1;
    } catch (IOException e) {
      err.println("quor: " + symbols + ": " + e.getMessage());
      return 1;
    }
  }

  /**
   * The gdb command line that loads OUT for BINARY. symbol-file before exec-file lets
   * gdb relocate the symbols with the program, also a position-independent one.
   */
  static String gdbCommand(String output, String binary) {
    return "gdb -ex " + Shell.quote("symbol-file " + Shell.gdbQuote(output)) + " -ex "
        + Shell.quote("exec-file " + Shell.gdbQuote(binary));
  }

  private static Editor forBinary(Binary binary, String path) throws InputError {
    Editor editor = Editor.forBinary(binary);
    if (editor == null) {
      throw new InputError(path, "no DWARF for this architecture");
    }
    return editor;
  }

  /** One function or global per usable line of the map. */
  static void add(
      CompilationUnit unit, List<String> lines, SymbolMap.Counts counts, PrintStream err) {
    int total = lines.size();
    int step = Math.max(1, total / 10);
    for (int i = 0; i < total; i++) {
      if (total >= PROGRESS_FROM && i > 0 && i % step == 0) {
        err.println("quor: dwarf: " + i + " of " + total + " symbols");
      }
      SymbolMap.Symbol symbol = SymbolMap.parse(lines.get(i), counts);
      if (symbol == null) {
        continue;
      }
      if (symbol.function()) {
        try (Function function = unit.createFunction(symbol.name())) {
          function.setLowHigh(symbol.address(), symbol.address() + symbol.size());
          if (symbol.external()) {
            function.setExternal();
          }
        }
      } else {
        try (Variable variable = unit.createVariable(symbol.name())) {
          variable.setAddr(symbol.address());
          if (symbol.external()) {
            variable.setExternal();
          }
        }
      }
    }
  }

}
