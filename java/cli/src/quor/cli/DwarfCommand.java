package quor.cli;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.List;
import java.util.Objects;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.Variable;
import quor.generic.Binary;

/**
 * {@code dwarf BINARY SYMBOLS OUT}: builds DWARF for BINARY from SYMBOLS, a symbol
 * map in the output format of {@code nm -S --defined-only} ("address size type
 * name"), and writes it to OUT. Each text symbol (t, T) becomes a function covering
 * [address, address + size), each data symbol (d, D, b, B, r, R) a global variable
 * at its address; upper-case letters make them external. Lines without a size and
 * symbols of other types are skipped and counted.
 */
final class DwarfCommand {
  /** From this many symbols on, progress goes to stderr. */
  static final int PROGRESS_FROM = 10_000;

  private DwarfCommand() {}

  /** What the map held. */
  static final class Counts {
    long functions;
    long variables;
    long withoutSize;
    long otherTypes;
  }

  static int run(List<String> args, PrintStream out, PrintStream err) throws UsageError {
    if (args.size() != 3) {
      throw new UsageError("dwarf: expects BINARY SYMBOLS OUT");
    }
    String binaryPath = args.get(0);
    String symbols = args.get(1);
    String output = args.get(2);
    try {
      Inputs.checkReadable(binaryPath);
      Inputs.checkReadable(symbols);
      List<String> lines = Files.readAllLines(Paths.get(symbols), StandardCharsets.UTF_8);
      Counts counts = new Counts();
      try (Binary binary = parse(binaryPath); Editor editor = forBinary(binary, binaryPath)) {
        try (CompilationUnit unit = editor.createCompilationUnit()) {
          unit.setProducer("quor dwarf");
          add(unit, lines, counts, err);
        }
        Object before = identity(output);
        editor.write(output);
        if (Objects.equals(before, identity(output))) {
          err.println("quor: dwarf: " + output + ": not written (see the log)");
          return 1;
        }
      }
      out.println("functions: " + counts.functions);
      out.println("variables: " + counts.variables);
      out.println("skipped without a size: " + counts.withoutSize);
      out.println("skipped of other types: " + counts.otherTypes);
      out.println("written to " + output);
      return 0;
    } catch (InputError e) {
      err.println("quor: " + e.getMessage());
      return 1;
    } catch (IOException e) {
      err.println("quor: " + symbols + ": " + e.getMessage());
      return 1;
    }
  }

  private static Binary parse(String path) throws InputError {
    Binary binary = null;
    if (quor.elf.Utils.isELF(path)) {
      binary = quor.elf.Binary.parse(path);
    } else if (quor.macho.Utils.isMachO(path)) {
      binary = quor.macho.Binary.parse(path);
    } else {
      throw new InputError(path, "not an ELF or Mach-O file");
    }
    if (binary == null) {
      throw new InputError(path, "malformed file");
    }
    return binary;
  }

  private static Editor forBinary(Binary binary, String path) throws InputError {
    Editor editor = Editor.forBinary(binary);
    if (editor == null) {
      throw new InputError(path, "no DWARF for this architecture");
    }
    return editor;
  }

  /** One function or global per usable line of the map. */
  static void add(CompilationUnit unit, List<String> lines, Counts counts, PrintStream err) {
    int total = lines.size();
    int step = Math.max(1, total / 10);
    for (int i = 0; i < total; i++) {
      if (total >= PROGRESS_FROM && i > 0 && i % step == 0) {
        err.println("quor: dwarf: " + i + " of " + total + " symbols");
      }
      String[] fields = lines.get(i).trim().split("\\s+", 4);
      if (fields.length < 4 || fields[2].length() != 1) {
        if (fields.length == 3) {
          counts.withoutSize++;
        } else if (!lines.get(i).isBlank()) {
          counts.otherTypes++;
        }
        continue;
      }
      char type = fields[2].charAt(0);
      long address;
      long size;
      try {
        address = Long.parseUnsignedLong(fields[0], 16);
        size = Long.parseUnsignedLong(fields[1], 16);
      } catch (NumberFormatException e) {
        counts.otherTypes++;
        continue;
      }
      boolean external = Character.isUpperCase(type);
      String name = fields[3];
      if ("tT".indexOf(type) >= 0) {
        try (Function function = unit.createFunction(name)) {
          function.setLowHigh(address, address + size);
          if (external) {
            function.setExternal();
          }
        }
        counts.functions++;
      } else if ("dDbBrR".indexOf(type) >= 0) {
        try (Variable variable = unit.createVariable(name)) {
          variable.setAddr(address);
          if (external) {
            variable.setExternal();
          }
        }
        counts.variables++;
      } else {
        counts.otherTypes++;
      }
    }
  }

  /** What tells a replaced OUT from the one before: its file (an inode), or null. */
  private static Object identity(String path) {
    try {
      // Through its symlinks: the file they name is the one replaced.
      BasicFileAttributes attributes =
          Files.readAttributes(Paths.get(path), BasicFileAttributes.class);
      Object key = attributes.fileKey();
      return key != null ? key : attributes.lastModifiedTime();
    } catch (IOException | RuntimeException e) {
      return null;
    }
  }
}
