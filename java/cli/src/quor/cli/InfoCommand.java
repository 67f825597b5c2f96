package quor.cli;

import java.io.PrintStream;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import quor.cli.report.JsonWriter;
import quor.cli.report.Report;
import quor.cli.report.TextRenderer;

/**
 * {@code info [-v] [--json] FILE...}: what the bridge exposes of each file. A file that
 * cannot be read or is no supported format is named on the error stream with the
 * reason, the others are still shown, and the status is then 1. A file read only in
 * part (the bridge logged errors about it) is shown with those errors and its
 * warnings, and the status is 1 too. With --json the standard output is one JSON
 * array holding an object per file, in argument order; a file that failed has an
 * "error" member.
 */
final class InfoCommand {
  private boolean verbose;
  private boolean json;
  private final List<String> files = new ArrayList<>();

  private InfoCommand() {}

  static int run(List<String> args, PrintStream out, PrintStream err) throws UsageError {
    InfoCommand command = new InfoCommand();
    command.parse(args);
    return command.inspectAll(out, err);
  }

  private void parse(List<String> args) throws UsageError {
    boolean options = true;
    for (String arg : args) {
      if (options && arg.startsWith("-") && arg.length() > 1) {
        switch (arg) {
          case "-v", "--verbose" -> verbose = true;
          case "--json" -> json = true;
          case "--" -> options = false;
          default -> throw new UsageError("info: unknown option '" + arg + "'");
        }
      } else {
        files.add(arg);
      }
    }
    if (files.isEmpty()) {
      throw new UsageError("info: no FILE given");
    }
  }

  private int inspectAll(PrintStream out, PrintStream err) {
    int status = 0;
    JsonWriter writer = new JsonWriter().beginArray();
    for (String file : files) {
      Report report = new Report();
      boolean failed = false;
      try (InputRecords records = InputRecords.start()) {
        try {
          inspect(file, report);
          if (reportRecords(records.entries(), report)) {
            status = 1;
          }
        } catch (InputError e) {
          // The library's own reason, when it logged one, rather than the inspector's.
          String reason = loggedErrors(file, records.entries()).orElse(e.reason());
          err.println("quor: " + file + ": " + reason);
          report.text("error", reason);
          status = 1;
          failed = true;
        }
      }
      if (json) {
        writer.report(new Report().text("file", file).include(report));
      } else if (!failed) {
        out.println(file + ":");
        TextRenderer.print(report, "  ", out);
      }
    }
    if (json) {
      out.println(writer.endArray());
    }
    return status;
  }

  /** The errors logged about {@code file}, without its name, one line each; empty if none. */
  private static Optional<String> loggedErrors(String file, List<InputRecords.Entry> entries) {
    String named = "'" + file + "': ";
    List<String> errors = new ArrayList<>();
    for (InputRecords.Entry entry : entries) {
      if (entry.error()) {
        String message = entry.message();
        errors.add(message.startsWith(named) ? message.substring(named.length()) : message);
      }
    }
    return errors.isEmpty() ? Optional.empty() : Optional.of(String.join("; ", errors));
  }

  /** Adds the errors and warnings logged about the file; true when there are errors. */
  private static boolean reportRecords(List<InputRecords.Entry> entries, Report report) {
    List<Report> errors = new ArrayList<>();
    List<Report> warnings = new ArrayList<>();
    for (InputRecords.Entry entry : entries) {
      (entry.error() ? errors : warnings).add(new Report().text("message", entry.message()));
    }
    if (!errors.isEmpty()) {
      report.items("errors", errors);
    }
    if (!warnings.isEmpty()) {
      report.items("warnings", warnings);
    }
    return !errors.isEmpty();
  }

  private void inspect(String file, Report report) throws InputError {
    Inputs.checkReadable(file);
    FormatInspector format = Formats.find(file);
    if (format == null) {
      throw new InputError(file, "not an " + Formats.names() + " file");
    }
    report.text("format", format.name());
    format.describe(file, verbose, report);
  }
}
