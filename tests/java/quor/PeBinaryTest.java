package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import ghidra.util.Msg;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import java.util.OptionalLong;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;
import quor.pe.Binary;
import quor.pe.ExceptionInfo;
import quor.pe.RuntimeFunctionAArch64;
import quor.pe.RuntimeFunctionX64;
import quor.pe.Utils;
import quor.pe.aarch64.PackedFunction;
import quor.pe.aarch64.UnpackedFunction;
import quor.testing.Files;
import quor.testing.PeFiles;
import quor.testing.PeOracle;
import quor.testing.Records;
import quor.testing.mutation.Layout;
import quor.testing.mutation.Mutator;

/**
 * quor.pe.Binary and its exception entries on the images of QUOR's PE tests: the real
 * ones against llvm-readobj-14, the crafted ARM64 table against what the library records.
 */
class PeBinaryTest {
  /** Every entry in order, null where no class fits; the caller destroys them. */
  static List<ExceptionInfo> entries(Binary binary) {
    List<ExceptionInfo> out = new ArrayList<>();
    try (Binary.ExceptionsIterator it = binary.getExceptions()) {
      while (it.hasNext()) {
        out.add(it.next());
      }
    }
    return out;
  }

  static void destroyAll(List<ExceptionInfo> entries) {
    for (ExceptionInfo e : entries) {
      if (e != null) e.destroy();
    }
  }

  @ParameterizedTest
  @ValueSource(strings = {"arm64-functions", "mingw-x64", "clang-arm64"})
  void entriesSayWhatTheOracleSays(String image) {
    try (Binary binary = Binary.parse(PeFiles.require(image))) {
      List<ExceptionInfo> entries = entries(binary);
      assertEquals(PeFiles.number(image, "entries"), entries.size());
      int unpacked = 0;
      for (int i = 0; i < entries.size(); i++) {
        String key = "entry." + i + ".";
        String what = image + " " + key;
        ExceptionInfo e = entries.get(i);
        String cls = PeFiles.get(image, key + "class");
        if (cls.equals("none")) {
          assertNull(e, what);
          continue;
        }
        assertEquals(cls, e.getClass().getSimpleName(), what);
        assertEquals((int) PeFiles.number(image, key + "rva"), e.getRVA(), what);
        assertEquals((int) PeFiles.number(image, key + "offset"), e.getOffset(), what);
        if (e instanceof RuntimeFunctionX64) continue;
        RuntimeFunctionAArch64 arm64 = (RuntimeFunctionAArch64) e;
        assertEquals(PeFiles.number(image, key + "length"), arm64.getLength(), what);
        if (!(e instanceof UnpackedFunction)) continue;
        unpacked++;
        UnpackedFunction u = (UnpackedFunction) e;
        assertEquals((int) PeFiles.number(image, key + "xdata"), u.getXdataRVA(), what);
        assertEquals(PeFiles.number(image, key + "scopes"), u.getNbEpilogScopes(), what);
        if (PeFiles.find(image, key + "scopesOffset") != null) { // as the library records it
          assertEquals(PeFiles.number(image, key + "scopesOffset"), u.getEpilogScopesOffset());
          assertEquals(PeFiles.number(image, key + "codesOffset"), u.getUnwindCodeOffset());
          assertEquals(PeFiles.number(image, key + "handlerOffset"), u.getExceptionHandlerOffset());
          assertEquals(PeFiles.number(image, key + "extended") == 1, u.isExtended(), what);
          String[] codes = PeFiles.get(image, key + "codes").trim().split(" +");
          byte[] got = u.getUnwindCode();
          assertEquals(codes[0].isEmpty() ? 0 : codes.length, got.length, what);
          for (int b = 0; b < got.length; b++) {
            assertEquals(Byte.parseByte(codes[b]), got[b], what + " code " + b);
          }
        } else { // as llvm-readobj prints it
          assertEquals(PeFiles.number(image, key + "codes"), u.getUnwindCode().length, what);
          assertEquals(PeFiles.number(image, key + "handler") == 1,
              u.getExceptionHandlerOffset() != 0, what);
          assertEquals(
              u.getEpilogScopesOffset() + 4 * u.getNbEpilogScopes(), u.getUnwindCodeOffset(), what);
        }
      }
      if (!image.startsWith("mingw")) assertTrue(unpacked > 0);
      destroyAll(entries);
    }
  }

  @Test
  void everyArm64FormHasItsClass() {
    try (Binary binary = Binary.parse(PeFiles.require("arm64-functions"))) {
      List<ExceptionInfo> entries = entries(binary);
      assertNull(entries.get(0)); // the reserved flag 3: null, and the walk goes on
      assertInstanceOf(PackedFunction.class, entries.get(1));
      assertInstanceOf(PackedFunction.class, entries.get(2)); // flag 2, a fragment
      for (int i = 3; i < entries.size(); i++) {
        assertInstanceOf(UnpackedFunction.class, entries.get(i));
      }
      UnpackedFunction noCodes = (UnpackedFunction) entries.get(3);
      assertEquals(0, noCodes.getUnwindCode().length);
      UnpackedFunction extended = (UnpackedFunction) entries.get(4);
      byte[] first = extended.getUnwindCode();
      byte[] second = extended.getUnwindCode();
      assertNotSame(first, second);
      assertArrayEquals(first, second);
      first[0] = 0; // a copy: the next call is unchanged
      assertArrayEquals(second, extended.getUnwindCode());
      destroyAll(entries);
    }
  }

  @Test
  void iteratorsAreIndependentAndStopWithoutAdvancing() {
    try (Binary binary = Binary.parse(PeFiles.require("arm64-functions"))) {
      Binary.ExceptionsIterator a = binary.getExceptions();
      Binary.ExceptionsIterator b = binary.getExceptions();
      assertNull(a.next());
      ExceptionInfo a1 = a.next();
      ExceptionInfo b0 = b.next();
      ExceptionInfo b1 = b.next();
      assertNull(b0);
      assertNotSame(a1, b1);
      assertEquals(a1.getRVA(), b1.getRVA());
      a.destroy(); // leaves the entries it gave and the other iterator usable
      assertEquals(b1.getOffset(), a1.getOffset());
      int left = 0;
      while (b.hasNext()) {
        ExceptionInfo e = b.next();
        if (e != null) e.destroy();
        left++;
      }
      assertEquals(PeFiles.number("arm64-functions", "entries") - 2, left);
      assertNull(b.next());
      assertFalse(b.hasNext());
      b.destroy();
      b.destroy();
      assertFalse(b.hasNext());
      assertNull(b.next());
      a1.destroy();
      b1.destroy();
    }
  }

  @Test
  void arm64ecImagesKeepTheirX64Entries() {
    try (Binary binary = Binary.parse(PeFiles.require("chpe-x64-header-arm64ec"))) {
      List<ExceptionInfo> entries = entries(binary);
      assertEquals(2, entries.size());
      for (ExceptionInfo e : entries) assertInstanceOf(RuntimeFunctionX64.class, e);
      destroyAll(entries);
    }
  }

  @Test
  void destroyingNamesTheFamilies() {
    assumeTrue(Records.debugRun());
    Binary binary = Binary.parse(PeFiles.require("arm64-functions"));
    Binary.ExceptionsIterator it = binary.getExceptions();
    List<ExceptionInfo> entries = new ArrayList<>();
    while (it.hasNext()) {
      ExceptionInfo e = it.next();
      if (e != null) entries.add(e);
    }
    try (Binary x64 = Binary.parse(PeFiles.require("chpe-x64-header-arm64ec"))) {
      entries.add(x64.getExceptions().next());
      int mark = Msg.mark();
      for (ExceptionInfo e : entries) e.destroy();
      it.destroy();
      binary.destroy();
      List<String> messages = Records.messages(Msg.sinceOnThisThread(mark), "debug");
      assertEquals(entries.size() + 2, messages.size());
      for (int i = 0; i < entries.size(); i++) {
        assertEquals("Destroying: quor/pe/ExceptionInfo", messages.get(i));
      }
      assertEquals("Destroying: quor/pe/Binary$ExceptionsIterator", messages.get(entries.size()));
      assertEquals("Destroying: quor/generic/Binary", messages.get(entries.size() + 1));
    }
  }

  @Test
  void imageBaseAndTranslationAgreeWithReadobj() throws Exception {
    for (String image : List.of("mingw-x64", "mingw-x86", "lc-whole-pe32")) {
      String path = PeFiles.require(image);
      long base = PeOracle.imageBase(path);
      try (Binary binary = Binary.parse(path)) {
        assertEquals(base, binary.getImageBase(), image);
        assertEquals(OptionalLong.of(base + 0x40), binary.offsetToVirtualAddress(0x40, 0));
        assertEquals(OptionalLong.of(0x10040), binary.offsetToVirtualAddress(0x40, 0x10000));
        assertEquals(OptionalLong.empty(), binary.offsetToVirtualAddress(1L << 40, 0));
      }
    }
  }

  @Test
  void theFormatTestAndTheParserRefuseWhatIsNotPe() throws Exception {
    Path dir = Files.work("pe-refused");
    Path text = dir.resolve("not-pe.txt");
    java.nio.file.Files.writeString(text, "MZ but no more");
    String pe = PeFiles.require("lc-whole-pe32plus");
    assertTrue(Utils.isPE(pe));
    for (String path : new String[] {
             text.toString(), Files.systemElf(), "/nonexistent", "/", "", pe + "\u0000.txt"}) {
      assertFalse(Utils.isPE(path), path);
      assertNull(Binary.parse(path), path);
    }
    assertFalse(Utils.isPE(null));
    assertNull(Binary.parse(null));
  }

  @Test
  void destroyedBinariesAnswerDefaults() {
    Binary binary = Binary.parse(PeFiles.require("chpe-arm64-v2"));
    assertNotNull(binary);
    binary.destroy();
    binary.destroy();
    assertEquals(0, binary.getImageBase());
    assertEquals(Optional.empty(), binary.getLoadConfiguration());
    assertEquals(Optional.empty(), binary.getLoadConfigurationDir());
    assertNull(binary.getExceptions());
  }

  @Test
  void truncatedAndCorruptedImagesNeverCrashTheJvm() throws Exception {
    // Mutants of each image: cut at its structures' edges, bits of its headers,
    // directories and tables flipped, edge values written into their fields.
    List<Layout> layouts = new ArrayList<>();
    for (String image : List.of("arm64-functions", "chpe-arm64-v2", "lc-whole-pe32")) {
      layouts.add(Layout.of(java.nio.file.Files.readAllBytes(Path.of(PeFiles.require(image)))));
    }
    Path dir = Files.work("pe-hostile");
    int n = 0;
    for (Layout layout : layouts) {
      for (int i = 0; i < 40; i++, n++) {
        Mutator.Mutant mutant = Mutator.mutate(layout, 7, n);
        Path file = dir.resolve("case-" + n);
        java.nio.file.Files.write(file, mutant.bytes);
        try (Binary binary = Binary.parse(file.toString())) {
          if (binary == null) continue;
          binary.getLoadConfiguration().ifPresent(lc -> {
            lc.getCodeIntegrity().ifPresent(ci -> ci.destroy());
            lc.getCHPEMetadata().ifPresent(c -> c.destroy());
            lc.getUmaFunctionPointers();
            lc.destroy();
          });
          List<ExceptionInfo> entries = entries(binary);
          for (ExceptionInfo e : entries) {
            if (e instanceof UnpackedFunction) ((UnpackedFunction) e).getUnwindCode();
          }
          destroyAll(entries);
        }
      }
    }
  }
}
