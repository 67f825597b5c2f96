package quor.cli;

import java.util.ArrayList;
import java.util.List;

/**
 * The gdb and lldb command lines {@code quor dwarf} prints to debug BINARY with the
 * DWARF it wrote. Each keeps BINARY the program's own object file, so that the
 * debugger unwinds with the binary's own call frame information ({@code .eh_frame})
 * and backtraces stay whole at any optimisation level; the DWARF file only adds
 * names, types, parameters and variables.
 *
 * <ul>
 *   <li>With a build ID and the file in a debug folder ({@code --debug-dir DIR}, as
 *       {@code DIR/.build-id/NN/REST.debug}), gdb finds it by itself:
 *       {@code gdb -iex 'set debug-file-directory DIR' BINARY}.
 *   <li>Otherwise gdb loads it with {@code add-symbol-file}: at once for a binary
 *       loaded where it was linked, and for a position-independent one (image base
 *       0) once the program is mapped ({@code starti}), at the address it was mapped
 *       at, which a line of Python reads from {@code info proc mappings}.
 *   <li>lldb: {@code target symbols add -s BINARY OUT}, which matches the file to the
 *       binary by build ID when they have one, and by the module named otherwise.
 * </ul>
 */
final class DebuggerCommands {
  private DebuggerCommands() {}

  /** What gdb needs to know of the binary and where the DWARF file went. */
  record Target(String binary, String dwarf, boolean positionIndependent, boolean hasBuildId,
      String debugDir) {}

  /** The gdb command line. */
  static String gdb(Target t) {
    if (t.debugDir() != null) {
      return "gdb -iex " + Shell.quote("set debug-file-directory " + t.debugDir()) + " "
          + Shell.quote(t.binary());
    }
    if (!t.positionIndependent()) {
      return "gdb -ex " + Shell.quote("add-symbol-file " + Shell.gdbQuote(t.dwarf())) + " "
          + Shell.quote(t.binary());
    }
    // The lowest mapping of the binary's own file is where it was loaded.
    String python = "python import os; f = os.path.realpath(" + pythonString(t.binary())
        + "); b = min(int(w[0], 16) for w in (l.split() for l in gdb.execute("
        + "'info proc mappings', to_string=True).splitlines()) if len(w) > 4 and w[-1] == f); "
        + "gdb.execute('add-symbol-file ' + " + pythonString(Shell.gdbQuote(t.dwarf()))
        + " + ' -o %#x' % b)";
    return "gdb -ex starti -ex " + Shell.quote(python) + " " + Shell.quote(t.binary());
  }

  /** The lldb command line. */
  static String lldb(Target t) {
    return "lldb " + Shell.quote(t.binary()) + " -o "
        + Shell.quote(
            "target symbols add -s " + lldbQuote(t.binary()) + " " + lldbQuote(t.dwarf()));
  }

  /** Every line to print: the two commands, then what else the user should know. */
  static List<String> lines(Target t) {
    List<String> lines = new ArrayList<>();
    lines.add("debug with: " + gdb(t));
    lines.add("debug with: " + lldb(t));
    if (!t.hasBuildId()) {
      lines.add("note: " + t.binary() + " has no GNU build ID, so no debugger finds "
          + t.dwarf() + " by itself: load it as above (a build linked with -Wl,--build-id"
          + " has one, and quor dwarf --debug-dir DIR then puts the file where gdb looks)");
    } else if (t.debugDir() == null) {
      lines.add("note: with --debug-dir DIR, the file goes where gdb finds it by the build ID: "
          + "gdb -iex 'set debug-file-directory DIR' " + Shell.quote(t.binary()));
    }
    return lines;
  }

  /** `text` as a Python string literal. */
  static String pythonString(String text) {
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'";
  }

  /** A file name as one argument of an lldb command. */
  static String lldbQuote(String file) {
    if (!file.matches(".*[\\s\"'\\\\`].*")) {
      return file;
    }
    return "\"" + file.replace("\\", "\\\\").replace("\"", "\\\"").replace("`", "\\`") + "\"";
  }
}
