package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.TreeMap;
import org.junit.jupiter.api.Test;
import quor.testing.PeFiles;

/** The inspector's report of PE images, on the images of QUOR's PE tests. */
class InspectorPeTest {
  static List<String> lines(String text) {
    return text.lines().toList();
  }

  @Test
  void loadConfigurationCodeIntegrityAndChpeMetadataAreShown() {
    String image = "chpe-arm64-v2";
    String path = PeFiles.require(image);
    InspectorTest.Run r = InspectorTest.run("info", path);
    assertEquals(0, r.status(), r.err());
    List<String> out = lines(r.out());
    assertEquals(List.of(path + ":", "  format: PE", "  image base: 0x180000000",
                     "  file offset 0 maps to: 0x180000000", "  load configuration directory:",
                     "    rva: 0x1000"),
        out.subList(0, 6));
    assertTrue(out.contains("    security cookie: 0x0"), r.out());
    assertTrue(out.contains("    code integrity:"), r.out());
    assertTrue(out.contains("      kind: ARM64"), r.out());
    assertTrue(out.contains("      version: 2"), r.out());
    assertTrue(out.contains(String.format("      code map: 0x%x", PeFiles.number(image, "field.0"))));
    assertTrue(out.contains(
        String.format("      bitfield info: 0x%x", PeFiles.number(image, "field.21"))));
  }

  /** The getters QUOR's field list names under `record` ("lc", "ci", "arm64"), in order, as labels. */
  static List<String> labelsInFieldOrder(String record) {
    List<String> labels = new ArrayList<>();
    for (int i = 0; PeFiles.find(record, "getter." + i) != null; i++) {
      labels.add(PeInspector.label(PeFiles.get(record, "getter." + i)));
    }
    assertTrue(labels.size() > 3, record);
    return labels;
  }

  /** The names of the lines indented by exactly `indent` after `heading`, up to the next shallower line. */
  static List<String> namesUnder(List<String> lines, String heading, String indent) {
    List<String> names = new ArrayList<>();
    int at = lines.indexOf(heading);
    assertTrue(at >= 0, heading + " in " + lines);
    for (String line : lines.subList(at + 1, lines.size())) {
      if (!line.startsWith(indent)) break;
      if (line.charAt(indent.length()) != ' ') names.add(line.substring(indent.length(), line.indexOf(':')));
    }
    return names;
  }

  /** The keys of the JSON object that follows `"key":`, at its own depth only, in order. */
  static List<String> jsonKeys(String json, String key) {
    int at = json.indexOf("\"" + key + "\":{");
    assertTrue(at >= 0, key + " in " + json);
    List<String> keys = new ArrayList<>();
    int depth = 0;
    for (int i = at + key.length() + 3; i < json.length(); i++) {
      char c = json.charAt(i);
      if (c == '"') {
        int end = json.indexOf('"', i + 1);
        if (depth == 1 && json.charAt(end + 1) == ':') keys.add(json.substring(i + 1, end));
        i = end;
      } else if (c == '{' || c == '[') {
        depth++;
      } else if (c == '}' || c == ']') {
        if (--depth == 0) break;
      }
    }
    return keys;
  }

  /** Each field list's fields in its order, with the absent ones left out. */
  static List<String> expectedOrder(String record, List<String> shown) {
    List<String> expected = new ArrayList<>(labelsInFieldOrder(record));
    expected.retainAll(shown);
    return expected;
  }

  @Test
  void fieldsComeInTheStructuresOrderInTextAndJson() {
    String path = PeFiles.require("chpe-arm64-v2");
    List<String> text = lines(InspectorTest.run("info", path).out());
    String json = InspectorTest.run("info", "--json", path).out();
    List<String> structure = namesUnder(text, "  load configuration:", "    ");
    List<String> numbers = new ArrayList<>(structure);
    numbers.removeAll(List.of("code integrity", "chpe metadata"));
    assertEquals(expectedOrder("lc", numbers), numbers);
    assertTrue(numbers.size() > 40, structure.toString());
    // Each record where the structure has it: code integrity after the guard flags, the
    // metadata after the pointer that leads to it.
    assertEquals(structure.indexOf("guard flags") + 1, structure.indexOf("code integrity"));
    assertEquals(
        structure.indexOf("chpe metadata pointer") + 1, structure.indexOf("chpe metadata"));
    List<String> keys = jsonKeys(json, "load_configuration");
    assertEquals(structure.stream().map(n -> n.replace(' ', '_')).toList(), keys);

    List<String> integrity = namesUnder(text, "    code integrity:", "      ");
    assertEquals(labelsInFieldOrder("ci"), integrity);
    List<String> chpe = namesUnder(text, "    chpe metadata:", "      ");
    assertEquals(List.of("kind", "version"), chpe.subList(0, 2));
    assertEquals(labelsInFieldOrder("arm64"), chpe.subList(2, chpe.size()));
  }

  /** Sizes, counts and versions in decimal; addresses, offsets and flags in hexadecimal. */
  @Test
  void eachKindOfNumberHasOneBase() {
    List<String> out = lines(InspectorTest.run("info", PeFiles.require("chpe-arm64-v2")).out());
    for (String line : out) {
      String field = line.trim();
      if (field.matches("(size|.* count|.* version|version|.* size): .*")) {
        assertTrue(field.matches("[^:]+: [0-9]+"), line);
      } else if (field.matches("(rva|.* table|.* pointer|.* flags|.* offset|security cookie): .*")) {
        assertTrue(field.matches("[^:]+: 0x[0-9a-f]+"), line);
      }
    }
    // The directory's size and the structure's own Size field.
    assertEquals(2, out.stream().filter(l -> l.matches("    size: [0-9]+")).count(), out.toString());
  }

  @Test
  void absentFieldsAreLeftOut() {
    String path = PeFiles.require("lc-after-seh-count-pe32plus");
    InspectorTest.Run r = InspectorTest.run("info", path);
    assertEquals(0, r.status(), r.err());
    assertTrue(r.out().lines().anyMatch(l -> l.matches("    se handler count: [0-9]+")), r.out());
    assertTrue(!r.out().contains("guard flags") && !r.out().contains("code integrity"), r.out());
    // An image without exception entries says so: no heading stands alone.
    List<String> out = lines(r.out());
    assertTrue(out.contains("  exception entries: none"), r.out());
    for (int i = 0; i < out.size(); i++) {
      if (!out.get(i).endsWith(":")) continue;
      int indent = out.get(i).indexOf(out.get(i).trim());
      assertTrue(i + 1 < out.size() && out.get(i + 1).indexOf(out.get(i + 1).trim()) > indent,
          "heading without entries: " + out.get(i) + "\n" + r.out());
    }
  }

  @Test
  void exceptionEntriesAreCountedByClassAndListedWithVerbose() {
    String image = "arm64-functions";
    String path = PeFiles.require(image);
    Map<String, Integer> counts = new TreeMap<>();
    int entries = (int) PeFiles.number(image, "entries");
    for (int i = 0; i < entries; i++) {
      String cls = PeFiles.get(image, "entry." + i + ".class");
      counts.merge(cls.equals("none") ? "unknown" : cls, 1, Integer::sum);
    }
    InspectorTest.Run r = InspectorTest.run("info", "-v", path);
    assertEquals(0, r.status(), r.err());
    List<String> out = lines(r.out());
    int at = out.indexOf("  exception entries:");
    assertTrue(at > 0, r.out());
    int k = at + 1;
    for (Map.Entry<String, Integer> e : counts.entrySet()) {
      assertEquals("    " + e.getKey() + ": " + e.getValue(), out.get(k++));
    }
    assertEquals("  exception entry list:", out.get(k++));
    assertEquals(entries - counts.getOrDefault("unknown", 0), out.size() - k);
    assertTrue(out.contains("    - class: UnpackedFunction, rva: 0x2300, offset: 0x220, length: "
        + "1048572, xdata rva: 0x1110, epilog scopes: 2, unwind codes: e0e1e2e3e4e5e6e7e8e9eaeb, "
        + "exception handler offset: 0x0"), r.out());
  }

  @Test
  void jsonNamesTheFormat() {
    String path = PeFiles.require("chpe-x86-v3");
    InspectorTest.Run r = InspectorTest.run("info", "--json", path);
    assertEquals(0, r.status(), r.err());
    assertTrue(r.out().contains("\"format\":\"PE\""), r.out());
    assertTrue(r.out().contains("\"kind\":\"x86\""), r.out());
  }

  @Test
  void aPeFileThatDoesNotParseIsNamedWithItsReason() throws IOException {
    // The PE signature and the optional header's magic, not the rest of that header.
    byte[] head = java.util.Arrays.copyOf(
        java.nio.file.Files.readAllBytes(Path.of(PeFiles.require("lc-whole-pe32"))), 0x80);
    Path cut = InspectorTest.write("cut.pe", head);
    InspectorTest.Run r = InspectorTest.run("info", cut.toString());
    assertEquals(1, r.status(), r.out());
    // Said once, with the library's reason.
    assertEquals(
        "quor: " + cut + ": PE: optional header truncated at 0x58" + System.lineSeparator(),
        r.err());
  }
}
