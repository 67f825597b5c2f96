package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.List;
import java.util.OptionalLong;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quor.cli.report.JsonWriter;
import quor.cli.report.Report;

class JsonWriterTest {
  static String quoted(String text) {
    StringBuilder out = new StringBuilder();
    JsonWriter.quote(text, out);
    return out.toString();
  }

  @Test
  void escapesWhatJsonRequiresAndEverythingBeyondAscii() {
    String[][] cases = {
        {"plain /path", "\"plain /path\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {"\u0000\u001f\u007f", "\"\\u0000\\u001f\\u007f\""},
        {"caf\u00e9 \u2028", "\"caf\\u00e9 \\u2028\""},
        // U+1F600 is the surrogate pair D83D DE00 in JSON too.
        {"\ud83d\ude00", "\"\\ud83d\\ude00\""},
        {"", "\"\""},
    };
    for (String[] c : cases) {
      assertEquals(c[1], quoted(c[0]), c[1]);
    }
  }

  @Test
  void reportsBecomeObjectsWithUnderscoredKeys() {
    Report report = new Report()
                        .text("format", "ELF")
                        .address("image base", -1L)
                        .address("missing", OptionalLong.empty())
                        .number("count", -3)
                        .flag("stripped", true)
                        .child("header", new Report().number("magic", 7))
                        .items("list", List.of(new Report().number("a", 1), new Report()))
                        .items("empty", List.of());
    assertEquals("{\"format\":\"ELF\",\"image_base\":\"0xffffffffffffffff\",\"missing\":null,"
            + "\"count\":-3,\"stripped\":true,\"header\":{\"magic\":7},"
            + "\"list\":[{\"a\":1},{}],\"empty\":[]}",
        new JsonWriter().report(report).toString());
  }

  @ParameterizedTest
  @CsvSource({"0", "1", "3"})
  void arraysSeparateTheirItems(int n) {
    JsonWriter writer = new JsonWriter().beginArray();
    StringBuilder expected = new StringBuilder("[");
    for (int i = 0; i < n; i++) {
      writer.value(i);
      expected.append(i == 0 ? "" : ",").append(i);
    }
    assertEquals(expected.append(']').toString(), writer.endArray().toString());
  }
}
