package quor.cli.report;

import java.io.PrintStream;

/**
 * Shows a report as indented "name: value" lines. The items of a list come one per
 * line after a dash, their values on that line ("- address: 0x10, size: 64"); an
 * empty record or list shows as "name: none".
 */
public final class TextRenderer {
  private static final String INDENT = "  ";

  private TextRenderer() {}

  /** Prints the entries of {@code report}, each line starting with {@code indent}. */
  public static void print(Report report, String indent, PrintStream out) {
    for (Report.Entry entry : report.entries()) {
      Report.Value value = entry.value();
      if (value instanceof Report.Child child) {
        // A heading never stands alone: an empty record shows as "none".
        boolean empty = child.report().entries().isEmpty();
        out.println(indent + entry.name() + ":" + (empty ? " none" : ""));
        print(child.report(), indent + INDENT, out);
      } else if (value instanceof Report.Items items) {
        out.println(indent + entry.name() + ":" + (items.reports().isEmpty() ? " none" : ""));
        for (Report item : items.reports()) {
          out.println(indent + INDENT + "- " + inline(item));
        }
      } else {
        out.println(indent + entry.name() + ": " + scalar(value));
      }
    }
  }

  private static String inline(Report report) {
    StringBuilder line = new StringBuilder();
    for (Report.Entry entry : report.entries()) {
      if (line.length() > 0) {
        line.append(", ");
      }
      Report.Value value = entry.value();
      boolean nested = value instanceof Report.Child || value instanceof Report.Items;
      line.append(entry.name()).append(": ").append(nested ? "..." : scalar(value));
    }
    return line.toString();
  }

  private static String scalar(Report.Value value) {
    if (value instanceof Report.Text text) {
      return text.text();
    }
    if (value instanceof Report.Number number) {
      return Long.toString(number.number());
    }
    if (value instanceof Report.Unsigned number) {
      return Long.toUnsignedString(number.number());
    }
    if (value instanceof Report.Address address) {
      return "0x" + Long.toHexString(address.address());
    }
    if (value instanceof Report.Flag flag) {
      return flag.flag() ? "yes" : "no";
    }
    return "none";
  }
}
