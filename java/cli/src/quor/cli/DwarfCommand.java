package quor.cli;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.Variable;
import quor.generic.Binary;

/**
 * {@code dwarf [--arch NAME] BINARY SYMBOLS OUT} or {@code dwarf [--arch NAME]
 * --debug-dir DIR BINARY SYMBOLS}: builds DWARF for BINARY from SYMBOLS, a symbol map
 * as {@code nm -S --defined-only} prints it (see {@link SymbolMap}), and writes it to
 * OUT, or to {@code DIR/.build-id/NN/REST.debug} by BINARY's build ID, where gdb and
 * lldb look for a binary's debug file. A map with no usable symbol is an error and
 * writes nothing, as is {@code --debug-dir} for a binary without a build ID. On a
 * fat Mach-O BINARY, NAME picks the slice; without it the first slice that parses is
 * taken, and named. It prints the gdb and lldb commands of {@link DebuggerCommands}.
 */
final class DwarfCommand {
  /** From this many symbols on, progress goes to stderr. */
  static final int PROGRESS_FROM = 10_000;

  private DwarfCommand() {}

  static int run(List<String> args, PrintStream out, PrintStream err) throws UsageError {
    List<String> operands = new ArrayList<>(args);
    String arch = null;
    String debugDir = null;
    while (!operands.isEmpty() && (operands.get(0).equals("--arch")
               || operands.get(0).equals("--debug-dir"))) {
      String option = operands.get(0);
      if (operands.size() < 2) {
        throw new UsageError("dwarf: " + option
            + (option.equals("--arch") ? " expects a NAME" : " expects a folder DIR"));
      }
      if (option.equals("--arch")) {
        arch = operands.get(1);
      } else {
        debugDir = operands.get(1);
      }
      operands = operands.subList(2, operands.size());
    }
    if (operands.size() != (debugDir == null ? 3 : 2)) {
      throw new UsageError(
          "dwarf: expects [--arch NAME] BINARY SYMBOLS OUT, or [--arch NAME] --debug-dir DIR"
          + " BINARY SYMBOLS");
    }
    String binaryPath = operands.get(0);
    String symbols = operands.get(1);
    String output = debugDir == null ? operands.get(2) : null;
    try {
      Inputs.checkReadable(binaryPath);
      Inputs.checkReadable(symbols);
      SymbolMap.Counts counts = new SymbolMap.Counts();
      List<String> lines = SymbolMap.read(Paths.get(symbols), counts);
      DebuggerCommands.Target debugger;
      boolean elf;
      try (DwarfTarget target = DwarfTarget.open(binaryPath, arch);
           Editor editor = forBinary(target.binary(), binaryPath)) {
        if (target.slice() != null) {
          out.println("slice: " + target.slice());
        }
        byte[] buildId = editor.getBuildId();
        boolean hasBuildId = buildId != null && buildId.length > 0;
        if (debugDir != null) {
          if (!hasBuildId) {
            throw new InputError(binaryPath,
                "no GNU build ID, which --debug-dir files the DWARF by: give an OUT instead");
          }
          output = debugFile(debugDir, buildId);
        }
        debugger = new DebuggerCommands.Target(binaryPath, output,
            target.binary().getImageBase() == 0, hasBuildId, debugDir);
        elf = target.binary() instanceof quor.elf.Binary;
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
      if (elf) {
        DebuggerCommands.lines(debugger).forEach(out::println);
      } else {
        out.println("note: " + binaryPath + " is a Mach-O file: " + output + " holds its DWARF in"
            + " an ELF file, for llvm-dwarfdump and tools that read DWARF by address; lldb on"
            + " macOS wants a dSYM bundle");
      }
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
   * {@code DIR/.build-id/NN/REST.debug} for the build ID (NN its first byte in hex,
   * REST the others), its folders made.
   */
  static String debugFile(String debugDir, byte[] buildId) throws InputError {
    StringBuilder hex = new StringBuilder();
    for (byte b : buildId) {
      hex.append(String.format("%02x", b & 0xff));
    }
    Path folder = Paths.get(debugDir, ".build-id", hex.substring(0, 2));
    try {
      Files.createDirectories(folder);
    } catch (IOException | RuntimeException e) {
      throw new InputError(folder.toString(), "cannot make the folder: " + e.getMessage());
    }
    return folder.resolve(hex.substring(2) + ".debug").toString();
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
