package quor.cli;

import java.io.PrintStream;

/**
 * The inspector: shows what the bridge exposes of a file. It goes through the
 * bridge's Java classes only.
 *
 * <pre>
 *   quor-inspect version
 *   quor-inspect info [-v] FILE...
 * </pre>
 */
public final class Main {
  private Main() {}

  public static void main(String[] args) {
    System.exit(run(args, System.out, System.err));
  }

  static int run(String[] args, PrintStream out, PrintStream err) {
    if (args.length == 0) {
      return usage(err);
    }
    switch (args[0]) {
      case "version":
        out.println("bridge " + quor.Utils.getVersion());
        out.println("QUOR " + quor.Utils.getExtendedVersion()
            + (quor.Utils.isExtended() ? " (extended)" : ""));
        String info = quor.Utils.getExtendedVersionInfo();
        if (!info.isEmpty()) {
          out.println(info);
        }
        return 0;
      case "info":
        return info(java.util.Arrays.copyOfRange(args, 1, args.length), out, err);
      default:
        return usage(err);
    }
  }

  private static int info(String[] args, PrintStream out, PrintStream err) {
    boolean verbose = false;
    int status = 0;
    int files = 0;
    for (String arg : args) {
      if (arg.equals("-v") || arg.equals("--verbose")) {
        verbose = true;
        continue;
      }
      files++;
      if (!FileInfo.print(arg, verbose, out, err)) {
        status = 1;
      }
    }
    return files == 0 ? usage(err) : status;
  }

  private static int usage(PrintStream err) {
    err.println("usage: quor-inspect version");
    err.println("       quor-inspect info [-v] FILE...");
    return 2;
  }
}
