package contractside;

import java.io.BufferedWriter;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.OptionalInt;
import java.util.OptionalLong;

/**
 * What a drive read, as "key=value" lines in the order read (numbers unsigned and in
 * decimal, as the test's manifests hold them), and the name of each destroy's family
 * in call order, for the test to hold against the records of the bridge.
 */
final class Report {
  private static final List<String> LINES = new ArrayList<>();
  private static int destroys;

  private Report() {}

  static void put(String key, Object value) { LINES.add(key + "=" + value); }

  static String u16(short value) { return Integer.toString(Short.toUnsignedInt(value)); }

  static String u32(int value) { return Integer.toUnsignedString(value); }

  static String u64(long value) { return Long.toUnsignedString(value); }

  static String of(OptionalLong value) {
    return value.isPresent() ? u64(value.getAsLong()) : "absent";
  }

  static String of(OptionalInt value) {
    return value.isPresent() ? u32(value.getAsInt()) : "absent";
  }

  /**
   * A destroy() was called on an object of {@code family} (the class whose name its
   * "Destroying: {}" record carries); {@code optional}: the bridge may log nothing.
   */
  static void destroyed(String family, boolean optional) {
    put("destroy." + destroys++, (optional ? "?" : "") + family);
  }

  static void destroyed(String family) { destroyed(family, false); }

  static void print() throws IOException {
    Writer out = new BufferedWriter(new OutputStreamWriter(System.out, StandardCharsets.UTF_8));
    for (String line : LINES) {
      out.write(line);
      out.write('\n');
    }
    out.flush(); // System.out stays open for the records
  }
}
