package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.security.MessageDigest;
import java.util.HexFormat;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import org.junit.jupiter.api.Assumptions;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quor.dwarf.Editor;
import quor.dwarf.editor.CompilationUnit;
import quor.elf.Binary;
import quor.testing.DwarfDump;
import quor.testing.Files;

/**
 * A Java side that knows only the editor's first methods writes the bytes it always
 * wrote: the unit of {@link DwarfEditorTest#build}, for a binary without a build ID,
 * hashes to what the editor wrote before the build-ID note, parameter locations and
 * nested scopes came (the hashes below; {@code main} prints them again). For a binary
 * with a build ID the file adds the note and nothing else: every other section holds
 * the same bytes.
 */
class DwarfContractBytesTest {
  /** The file for `binary` of the unit of DwarfEditorTest.build. */
  static byte[] specOnlyFile(String binary, Path out) throws Exception {
    try (Binary parsed = Binary.parse(binary);
         Editor editor = Editor.forBinary(parsed)) {
      try (CompilationUnit unit = editor.createCompilationUnit()) {
        DwarfEditorTest.build(unit);
      }
      editor.write(out.toString());
    }
    return java.nio.file.Files.readAllBytes(out);
  }

  /** A program linked by gcc with `flags`; skipped where gcc cannot link it. */
  static Path program(Path dir, String name, String... flags) throws Exception {
    Path source = dir.resolve("empty.c");
    java.nio.file.Files.writeString(source, "int main(void) { return 0; }\n");
    Path program = dir.resolve(name);
    List<String> cc = new java.util.ArrayList<>(List.of(DwarfDump.tool("quor.test.gcc")));
    cc.addAll(List.of(flags));
    cc.addAll(List.of("-o", program.toString(), source.toString()));
    Map.Entry<Integer, String> built = DwarfDump.execute(cc);
    Assumptions.assumeTrue(built.getKey() == 0, "gcc cannot link: " + built.getValue());
    return program;
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource({"-m64, b4a6b485b8c1a9b934308ec69c470a60cbc460db45a36a88126a9942c7276ad8",
      "-m32, 489ccd0f436a0c292a35acd002f6227a072f915954813b2d0b366ac64943b5c0"})
  void theFirstMethodsWriteTheBytesTheyAlwaysWrote(String flag, String expected)
      throws Exception {
    Path dir = Files.work("dwarf-contract-bytes" + flag);
    Path plain = program(dir, "no-build-id", flag, "-Wl,--build-id=none");
    Path named = program(dir, "build-id", flag, "-Wl,--build-id=sha1");
    byte[] before = specOnlyFile(plain.toString(), dir.resolve("no-build-id.dwarf"));
    assertEquals(expected, sha256(before), "the file for a binary without a build ID");

    byte[] after = specOnlyFile(named.toString(), dir.resolve("build-id.dwarf"));
    Map<String, byte[]> old = sections(before);
    Map<String, byte[]> now = sections(after);
    byte[] note = now.remove(".note.gnu.build-id");
    assertEquals(old.keySet(), now.keySet(), "the sections besides the note");
    for (String name : old.keySet()) {
      assertArrayEquals(old.get(name), now.get(name), name);
    }
    String notes = DwarfDump.run(
        List.of(DwarfDump.tool("quor.test.llvm-readobj"), "--notes", named.toString()));
    String id = notes.replaceAll("(?s).*Build ID: ([0-9a-f]+).*", "$1");
    try (Binary parsed = Binary.parse(named.toString());
         Editor editor = Editor.forBinary(parsed)) {
      assertEquals(id, HexFormat.of().formatHex(editor.getBuildId()), notes);
    }
    assertTrue(note != null && HexFormat.of().formatHex(note).endsWith(
                   HexFormat.of().formatHex("GNU\0".getBytes(StandardCharsets.US_ASCII)) + id),
        "the note names the binary's build ID " + id);
  }

  /** Prints the hash of the file for each binary given, for the table above. */
  public static void main(String[] args) throws Exception {
    for (String binary : args) {
      Path out = java.nio.file.Files.createTempFile("contract-bytes", ".dwarf");
      System.out.println(binary + " " + sha256(specOnlyFile(binary, out)));
      java.nio.file.Files.delete(out);
    }
  }

  static String sha256(byte[] bytes) throws Exception {
    return HexFormat.of().formatHex(MessageDigest.getInstance("SHA-256").digest(bytes));
  }

  /** The contents of each section of a little-endian ELF file, by name, in table order. */
  static Map<String, byte[]> sections(byte[] file) {
    ByteBuffer b = ByteBuffer.wrap(file).order(ByteOrder.LITTLE_ENDIAN);
    boolean is64 = file[4] == 2;
    long table = is64 ? b.getLong(0x28) : Integer.toUnsignedLong(b.getInt(0x20));
    int entrySize = Short.toUnsignedInt(b.getShort(is64 ? 0x3a : 0x2e));
    int count = Short.toUnsignedInt(b.getShort(is64 ? 0x3c : 0x30));
    int names = Short.toUnsignedInt(b.getShort(is64 ? 0x3e : 0x32));
    long[][] headers = new long[count][];
    for (int i = 0; i < count; i++) {
      int at = (int) (table + (long) i * entrySize);
      long name = Integer.toUnsignedLong(b.getInt(at));
      long offset = is64 ? b.getLong(at + 0x18) : Integer.toUnsignedLong(b.getInt(at + 0x10));
      long size = is64 ? b.getLong(at + 0x20) : Integer.toUnsignedLong(b.getInt(at + 0x14));
      headers[i] = new long[] {name, offset, size};
    }
    Map<String, byte[]> out = new LinkedHashMap<>();
    for (int i = 1; i < count; i++) {
      if (i == names) {
        continue;
      }
      int nameAt = (int) (headers[names][1] + headers[i][0]);
      int end = nameAt;
      while (file[end] != 0) {
        end++;
      }
      String name = new String(file, nameAt, end - nameAt, StandardCharsets.US_ASCII);
      int from = (int) headers[i][1];
      out.put(name, java.util.Arrays.copyOfRange(file, from, from + (int) headers[i][2]));
    }
    return out;
  }
}
