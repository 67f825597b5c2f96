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
      default:
        return usage(err);
    }
  }

  private static int usage(PrintStream err) {
    err.println("usage: quor-inspect version");
    err.println("       quor-inspect info [-v] FILE...");
    return 2;
  }
}
