package quor.cli;

import java.io.PrintStream;
import java.util.List;

/** {@code dwarf BINARY SYMBOLS OUT}: builds DWARF for BINARY from SYMBOLS into OUT. */
final class DwarfCommand {
  private DwarfCommand() {}

  static int run(List<String> args, PrintStream out, PrintStream err) throws UsageError {
    if (args.size() != 3) {
      throw new UsageError("dwarf: expects BINARY SYMBOLS OUT");
    }
    String binary = args.get(0);
    try {
      Inputs.checkReadable(binary);
      Inputs.checkReadable(args.get(1));
    } catch (InputError e) {
      err.println("quor: " + e.getMessage());
      return 1;
    }
    err.println("quor: dwarf: this build cannot write DWARF yet");
    return 1;
  }
}
