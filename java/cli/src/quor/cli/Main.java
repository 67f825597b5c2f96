package quor.cli;

import java.io.PrintStream;
import java.util.Arrays;
import java.util.List;

/**
 * The inspector: shows what the bridge exposes of files, through the bridge's Java
 * classes only. Exit status 0 on success, 1 when an input cannot be read (or only in
 * part) or is no supported format, 2 on a usage error.
 */
public final class Main {
  static final String SYNOPSIS =
      String.join(System.lineSeparator(), "usage: quor --help", "       quor --version",
          "       quor info [-v] [--json] FILE...", "       quor dwarf [--arch NAME] BINARY SYMBOLS OUT",
          "       quor dwarf [--arch NAME] --debug-dir DIR BINARY SYMBOLS");
  static final String HELP = String.join(System.lineSeparator(), SYNOPSIS, "",
      "  --help      show this text", "  --version   show the versions of the bridge and of QUOR",
      "  info        show what the bridge reads of each FILE (" + Formats.names() + ")",
      "    -v        also list the entries (relocations, ...)",
      "    --json    one JSON array, an object per FILE; addresses are \"0x...\" strings",
      "  dwarf       write DWARF for BINARY, described by SYMBOLS (nm -S), to OUT",
      "    --arch    the slice of a fat Mach-O BINARY (x86_64, arm64, ...)",
      "    --debug-dir  write it as DIR/.build-id/NN/REST.debug, by BINARY's build ID,",
      "              where gdb (set debug-file-directory DIR) finds it", "",
      "Exit status: 0 on success, 1 when an input cannot be read (or only in part) or",
      "is no supported format, 2 on a usage error.");

  private Main() {}

  public static void main(String[] args) {
    int status = run(args, System.out, System.err);
    System.out.flush();
    System.exit(status);
  }

  static int run(String[] args, PrintStream out, PrintStream err) {
    try {
      return dispatch(Arrays.asList(args), out, err);
    } catch (UsageError e) {
      err.println("quor: " + e.getMessage());
      err.println(SYNOPSIS);
      return 2;
    } catch (LinkageError e) {
      err.println("quor: cannot load the native bridge: " + e.getMessage());
      return 1;
    }
  }

  private static int dispatch(List<String> args, PrintStream out, PrintStream err)
      throws UsageError {
    if (args.isEmpty()) {
      throw new UsageError("no command given");
    }
    // --help anywhere before "--" ("quor info --help") shows the help.
    int end = args.indexOf("--");
    List<String> options = end < 0 ? args : args.subList(0, end);
    if (options.contains("--help") || options.contains("-h")) {
      out.println(HELP);
      return 0;
    }
    List<String> rest = args.subList(1, args.size());
    switch (args.get(0)) {
      case "--help", "-h", "help": out.println(HELP); return 0;
      case "--version":
        if (rest.size() > 0) {
          throw new UsageError("--version takes no argument");
        }
        printVersions(out);
        return 0;
      case "info": return InfoCommand.run(rest, out, err);
      case "dwarf": return DwarfCommand.run(rest, out, err);
      default: throw new UsageError("unknown command '" + args.get(0) + "'");
    }
  }

  /**
   * One line per component: the bridge, then QUOR, with the text of QUOR's build when
   * it says more than the name and version ("QUOR 0.17.0").
   */
  private static void printVersions(PrintStream out) {
    out.println("bridge " + quor.Utils.getVersion());
    String quorLine = "QUOR " + quor.Utils.getExtendedVersion();
    String info = quor.Utils.getExtendedVersionInfo().strip();
    out.println(quorLine + (quor.Utils.isExtended() ? " (extended)" : "")
        + (quorLine.startsWith(info) ? "" : " (" + info + ")"));
  }
}
