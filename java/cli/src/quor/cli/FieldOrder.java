package quor.cli;

import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * The getters of each PE record in the order of the structure's fields, as the build
 * lists them from QUOR's field lists (the resource pe-field-order.txt: a "[Record]"
 * line, then one quoted getter name per line).
 */
final class FieldOrder {
  private static final Map<String, List<String>> RECORDS = load();

  private FieldOrder() {}

  /** The getters of {@code record} ("LoadConfiguration") in field order; empty if unknown. */
  static List<String> of(String record) {
    return RECORDS.getOrDefault(record, List.of());
  }

  private static Map<String, List<String>> load() {
    Map<String, List<String>> records = new HashMap<>();
    try (InputStream in = FieldOrder.class.getResourceAsStream("pe-field-order.txt")) {
      if (in == null) {
        throw new IllegalStateException("quor-cli.jar lacks quor/cli/pe-field-order.txt");
      }
      List<String> current = null;
      for (String line : new String(in.readAllBytes(), StandardCharsets.UTF_8).split("\n")) {
        line = line.trim();
        if (line.startsWith("[") && line.endsWith("]")) {
          current = new ArrayList<>();
          records.put(line.substring(1, line.length() - 1), current);
        } else if (current != null && line.length() > 2 && line.startsWith("\"")) {
          current.add(line.substring(1, line.length() - 1));
        }
      }
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    records.replaceAll((k, v) -> List.copyOf(v));
    return Map.copyOf(records);
  }
}
