package quor.cli;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

/** The inspector's commands, exit statuses and messages, run in this JVM. */
class InspectorTest {
  /** What one run printed and returned. */
  record Run(int status, String out, String err) {}

  static Run run(String... args) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status;
    try (PrintStream o = new PrintStream(out, true, StandardCharsets.UTF_8);
         PrintStream e = new PrintStream(err, true, StandardCharsets.UTF_8)) {
      status = Main.run(args, o, e);
    }
    return new Run(
        status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
  }

  static Path scratch() throws IOException { return quor.testing.Files.work("inspector"); }

  static Path write(String name, byte[] bytes) throws IOException {
    Path path = scratch().resolve(name);
    Files.write(path, bytes);
    return path;
  }

  static final String DWARF_OPERANDS = "dwarf: expects [--arch NAME] BINARY SYMBOLS OUT, or"
      + " [--arch NAME] --debug-dir DIR BINARY SYMBOLS";

  static Stream<Arguments> usageErrors() {
    return Stream.of(Arguments.of(new String[] {}, "no command given"),
        Arguments.of(new String[] {"frobnicate"}, "unknown command 'frobnicate'"),
        Arguments.of(new String[] {"info"}, "info: no FILE given"),
        Arguments.of(new String[] {"info", "-v", "--json"}, "info: no FILE given"),
        Arguments.of(new String[] {"info", "-x", "/bin/ls"}, "info: unknown option '-x'"),
        Arguments.of(new String[] {"--version", "extra"}, "--version takes no argument"),
        Arguments.of(new String[] {"dwarf", "a", "b"}, DWARF_OPERANDS),
        Arguments.of(new String[] {"dwarf", "a", "b", "c", "d"}, DWARF_OPERANDS),
        Arguments.of(new String[] {"dwarf", "--arch", "x86_64", "a", "b"}, DWARF_OPERANDS),
        Arguments.of(new String[] {"dwarf", "--arch"}, "dwarf: --arch expects a NAME"));
  }

  @ParameterizedTest
  @MethodSource("usageErrors")
  void usageErrorsExitWithTwoAndShowTheSynopsis(String[] args, String message) {
    Run r = run(args);
    assertEquals(2, r.status());
    assertTrue(r.err().startsWith("quor: " + message + System.lineSeparator()), r.err());
    assertTrue(r.err().contains("quor info [-v] [--json] FILE..."), r.err());
    assertEquals("", r.out());
  }

  @ParameterizedTest
  @CsvSource({"--help", "-h", "help", "info --help", "dwarf -h"})
  void helpGoesToStandardOutput(String args) {
    Run r = run(args.split(" "));
    assertEquals(0, r.status());
    assertTrue(r.out().contains("Exit status: 0 on success"), r.out());
    assertEquals("", r.err());
  }

  @Test
  void helpAfterDashDashIsAFile() {
    Run r = run("info", "--", "--help");
    assertEquals(1, r.status());
    assertEquals("quor: --help: no such file" + System.lineSeparator(), r.err());
  }

  @Test
  void versionNamesBridgeAndQuorOnALineEach() {
    Run r = run("--version");
    assertEquals(0, r.status());
    List<String> lines = r.out().lines().toList();
    assertEquals(2, lines.size(), r.out());
    assertEquals("bridge " + quor.Utils.getVersion(), lines.get(0));
    assertTrue(lines.get(1).startsWith("QUOR " + quor.Utils.getExtendedVersion()), r.out());
  }

  static Stream<Arguments> badInputs() throws IOException {
    Path text = write("notes.txt", "plain text\n".getBytes(StandardCharsets.US_ASCII));
    Path truncated = write("truncated.elf", new byte[] {0x7f, 'E', 'L', 'F', 2, 1, 1});
    Path missing = scratch().resolve("missing");
    return Stream.of(Arguments.of(missing.toString(), "no such file"),
        Arguments.of(scratch().toString(), "is a directory"),
        Arguments.of("/dev/null", "not a regular file"),
        Arguments.of(text.toString(), "not an " + Formats.names() + " file"),
        Arguments.of(truncated.toString(), "ELF header needs 16 bytes, the file has 7"));
  }

  @ParameterizedTest
  @MethodSource("badInputs")
  void aBadInputIsNamedWithItsReasonAndTheOthersAreStillShown(String file, String reason) {
    Run r = run("info", file, "/bin/ls");
    assertEquals(1, r.status());
    assertEquals("quor: " + file + ": " + reason + System.lineSeparator(), r.err());
    assertTrue(r.out().startsWith("/bin/ls:" + System.lineSeparator() + "  format: ELF"), r.out());
  }

  @ParameterizedTest
  @MethodSource("badInputs")
  void aBadInputInJsonIsAnObjectWithItsError(String file, String reason) {
    Run r = run("info", "--json", file);
    assertEquals(1, r.status());
    StringBuilder start = new StringBuilder("[{\"file\":");
    quor.cli.report.JsonWriter.quote(file, start);
    StringBuilder end = new StringBuilder(",\"error\":");
    quor.cli.report.JsonWriter.quote(reason, end);
    end.append("}]").append(System.lineSeparator());
    // What was found before the fault (the format) may come between the two.
    assertTrue(r.out().startsWith(start.toString()), r.out());
    assertTrue(r.out().endsWith(end.toString()), r.out());
  }

  @Test
  void elfInfoCountsTheRelocationsAndVerboseListsThem() {
    Run brief = run("info", "/bin/ls");
    Run verbose = run("info", "-v", "/bin/ls");
    assertEquals(0, brief.status());
    assertEquals(0, verbose.status());
    long count = 0;
    try (quor.elf.Binary binary = quor.elf.Binary.parse("/bin/ls");
         quor.elf.Binary.RelocationsIterator it = binary.getRelocations()) {
      for (; it.hasNext(); count++) {
        it.next().close();
      }
    }
    assertTrue(count > 0);
    assertTrue(
        brief.out().contains("  relocations: " + count + System.lineSeparator()), brief.out());
    assertEquals(
        count, verbose.out().lines().filter(l -> l.startsWith("    - address: 0x")).count());
  }

  @Test
  void optionsMayFollowTheFilesAndDashDashEndsThem() {
    Run r = run("info", "/bin/true", "--json", "--", "-v");
    assertEquals(1, r.status());
    assertEquals("quor: -v: no such file" + System.lineSeparator(), r.err());
    assertTrue(r.out().startsWith("[{\"file\":\"/bin/true\",\"format\":\"ELF\""), r.out());
    assertTrue(
        r.out().endsWith(",{\"file\":\"-v\",\"error\":\"no such file\"}]" + System.lineSeparator()),
        r.out());
  }

  /** An ELF64 header whose program header table (at 0x40) runs past the file's end. */
  static byte[] truncatedElf() {
    byte[] h = new byte[100];
    byte[] ident = {0x7f, 'E', 'L', 'F', 2, 1, 1};
    System.arraycopy(ident, 0, h, 0, ident.length);
    h[16] = 2; // ET_EXEC
    h[18] = 0x3e; // x86-64
    h[20] = 1; // version
    h[32] = 0x40; // e_phoff
    h[52] = 64; // e_ehsize
    h[54] = 56; // e_phentsize
    h[56] = 4; // e_phnum
    return h;
  }

  @ParameterizedTest
  @CsvSource({"false", "true"})
  void aFileReadInPartCarriesItsErrorsNamingItAndExitsWithOne(boolean json) throws IOException {
    Path file = write("truncated.elf", truncatedElf());
    Run r = json ? run("info", "--json", file.toString()) : run("info", file.toString());
    assertEquals(1, r.status(), r.out() + r.err());
    String reason = "'" + file + "': ELF program header table at 0x40 (4 entries of 56 bytes)"
        + " runs past the end of the file (100 bytes)";
    if (json) {
      assertTrue(r.out().contains("\"errors\":[{\"message\":\"" + reason + "\"}]"), r.out());
    } else {
      assertTrue(r.out().contains("  errors:" + System.lineSeparator() + "    - message: " + reason),
          r.out());
    }
  }
}
