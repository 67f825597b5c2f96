package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Path;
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

  @Test
  void absentFieldsAreLeftOut() {
    String path = PeFiles.require("lc-after-seh-count-pe32plus");
    InspectorTest.Run r = InspectorTest.run("info", path);
    assertEquals(0, r.status(), r.err());
    assertTrue(r.out().contains("    se handler count: 0x"), r.out());
    assertTrue(!r.out().contains("guard flags") && !r.out().contains("code integrity"), r.out());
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
    assertEquals("quor: " + cut + ": malformed PE file" + System.lineSeparator(), r.err());
  }
}
