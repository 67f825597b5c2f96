package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import ghidra.util.Msg;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;
import java.util.OptionalLong;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import quor.elf.Binary;
import quor.elf.Relocation;
import quor.testing.Files;
import quor.testing.NativeHeap;
import quor.testing.Records;
import quor.testing.mutation.Layout;
import quor.testing.mutation.Mutator;

class ElfBinaryTest {
  static List<String> elfFiles() {
    return List.of(Files.systemElf(), Files.libjvm());
  }

  /** Every relocation, as (address, size), walked with one iterator. */
  static List<long[]> relocations(Binary binary) {
    List<long[]> out = new ArrayList<>();
    try (Binary.RelocationsIterator it = binary.getRelocations()) {
      while (it.hasNext()) {
        try (Relocation r = it.next()) {
          out.add(new long[] {r.getAddress(), r.getSize()});
        }
      }
    }
    return out;
  }

  /** Relocation offsets as readelf -rW lists them. */
  static List<Long> readelfOffsets(String path) throws IOException, InterruptedException {
    Process p = new ProcessBuilder("readelf", "-rW", path).redirectErrorStream(true).start();
    List<Long> out = new ArrayList<>();
    Pattern row = Pattern.compile("^([0-9a-f]{8,16})\\s+[0-9a-f]+\\s+\\S+");
    try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream()))) {
      String line;
      while ((line = r.readLine()) != null) {
        Matcher m = row.matcher(line);
        if (m.find()) {
          out.add(Long.parseUnsignedLong(m.group(1), 16));
        }
      }
    }
    assertEquals(0, p.waitFor());
    return out;
  }

  @ParameterizedTest
  @MethodSource("elfFiles")
  void relocationsAgreeWithReadelf(String path) throws Exception {
    assumeTrue(new java.io.File(path).exists());
    assertTrue(quor.elf.Utils.isELF(path));
    try (Binary binary = Binary.parse(path)) {
      assertNotNull(binary);
      List<long[]> got = relocations(binary);
      List<Long> expected = readelfOffsets(path);
      assertEquals(expected.size(), got.size());
      for (int i = 0; i < got.size(); i++) {
        assertEquals(expected.get(i).longValue(), got.get(i)[0], "relocation " + i);
        // 128: an AArch64 TLS descriptor, two words (the arm64 JVM's libjvm.so has some).
        long size = got.get(i)[1];
        assertTrue(size == 64 || size == 32 || size == 0 || size == 128, "size " + size);
      }
    }
  }

  @Test
  void twoIteratorsAdvanceIndependently() {
    try (Binary binary = Binary.parse(Files.systemElf())) {
      Binary.RelocationsIterator a = binary.getRelocations();
      Binary.RelocationsIterator b = binary.getRelocations();
      Relocation a0 = a.next();
      Relocation a1 = a.next();
      Relocation b0 = b.next();
      assertEquals(a0.getAddress(), b0.getAddress());
      assertTrue(a0.getAddress() != a1.getAddress());
      // Destroying a relocation or an iterator leaves the binary and the rest usable.
      a0.destroy();
      a.destroy();
      assertEquals(a1.getAddress(), b.next().getAddress());
      assertEquals(relocations(binary).size(), relocations(binary).size());
      a1.destroy();
      b0.destroy();
      b.destroy();
      assertTrue(binary.getImageBase() >= 0);
    }
  }

  @Test
  void exhaustedIteratorReturnsNullWithoutAdvancing() {
    try (Binary binary = Binary.parse(Files.systemElf())) {
      Binary.RelocationsIterator it = binary.getRelocations();
      int n = 0;
      while (it.hasNext()) {
        it.next().destroy();
        n++;
      }
      assertTrue(n > 0);
      assertNull(it.next());
      assertFalse(it.hasNext());
      it.destroy();
    }
  }

  @Test
  void destroyedObjectsAnswerDefaults() {
    Binary binary = Binary.parse(Files.systemElf());
    Binary.RelocationsIterator it = binary.getRelocations();
    Relocation r = it.next();
    r.destroy();
    r.destroy(); // twice: nothing more happens
    assertEquals(0, r.getAddress());
    assertEquals(0, r.getSize());
    it.destroy();
    it.destroy();
    assertFalse(it.hasNext());
    assertNull(it.next());
    binary.destroy();
    binary.destroy();
    assertEquals(0, binary.getImageBase());
    assertEquals(OptionalLong.empty(), binary.offsetToVirtualAddress(0, 0));
    assertNull(binary.getRelocations());
  }

  @Test
  void translationsAreOptionalAndNeverNull() {
    try (Binary binary = Binary.parse(Files.systemElf())) {
      OptionalLong start = binary.offsetToVirtualAddress(0, 0);
      assertTrue(start.isPresent());
      assertEquals(binary.getImageBase(), start.getAsLong());
      assertEquals(0x7000_0000L, binary.offsetToVirtualAddress(0, 0x7000_0000L).getAsLong());
      assertEquals(OptionalLong.empty(), binary.offsetToVirtualAddress(-1, 0));
    }
  }

  @Test
  void nonElfFilesAndBadPathsGiveNull() throws IOException {
    Path text = Files.work("elf").resolve("not-elf.txt");
    java.nio.file.Files.writeString(text, "\u007fELF? no, just text");
    for (String path : new String[] {text.toString(), "/nonexistent", "/", ""}) {
      assertFalse(quor.elf.Utils.isELF(path), path);
      assertNull(Binary.parse(path), path);
    }
    assertNull(Binary.parse(null));
  }

  @Test
  void nonAsciiPathsReachTheLibraryAsUtf8() throws IOException {
    Path dir = Files.work("\u00fcn\u00efc\u00f6d\u00e9-\u4e2d-\ud83d\ude00");
    Path copy = dir.resolve("l\u00e9s");
    java.nio.file.Files.copy(Path.of(Files.systemElf()), copy, StandardCopyOption.REPLACE_EXISTING);
    assertTrue(quor.elf.Utils.isELF(copy.toString()));
    try (Binary binary = Binary.parse(copy.toString())) {
      assertNotNull(binary);
    }
  }

  @Test
  void truncatedAndCorruptedFilesNeverCrashTheJvm() throws IOException {
    // Mutants of the system's ELF file: cut at its structures' edges, bits of its
    // headers and tables flipped, edge values written into their fields.
    Layout layout = Layout.of(java.nio.file.Files.readAllBytes(Path.of(Files.systemElf())));
    Path dir = Files.work("hostile");
    for (int i = 0; i < 60; i++) {
      Mutator.Mutant mutant = Mutator.mutate(layout, 42, i);
      Path file = dir.resolve("case-" + i);
      java.nio.file.Files.write(file, mutant.bytes);
      try (Binary binary = Binary.parse(file.toString())) {
        if (binary != null) {
          binary.getImageBase();
          binary.offsetToVirtualAddress(64, 0);
          relocations(binary);
        }
      }
    }
  }

  @Test
  void destroyingABinaryLogsTheGenericClass() {
    assumeTrue(Records.debugRun());
    Binary binary = Binary.parse(Files.systemElf());
    int mark = Msg.mark();
    binary.destroy();
    List<Msg.Record> got = Msg.sinceOnThisThread(mark);
    assertEquals(1, got.size());
    assertEquals("debug", got.get(0).level);
    assertEquals("ghidra-quor", got.get(0).originator);
    assertEquals("Destroying: quor/generic/Binary", got.get(0).message);
  }

  @Test
  void parseWalkDestroyDoesNotGrowNativeMemory() {
    Runnable round = () -> {
      for (int i = 0; i < 100; i++) {
        try (Binary binary = Binary.parse(Files.systemElf())) {
          relocations(binary);
        }
      }
    };
    // 500 parses of ~330 relocations: a leaked handle each would be megabytes.
    NativeHeap.assertRoundsDoNotGrow(round);
  }
}
