package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import ghidra.util.Msg;
import java.lang.reflect.Method;
import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import quor.pe.Binary;
import quor.pe.CHPEMetadata;
import quor.pe.CHPEMetadataARM64;
import quor.pe.CHPEMetadataX86;
import quor.pe.CodeIntegrity;
import quor.pe.DataDirectory;
import quor.pe.LoadConfiguration;
import quor.testing.PeFiles;
import quor.testing.PeOracle;
import quor.testing.Records;

/**
 * quor.pe.LoadConfiguration, CodeIntegrity and the CHPE metadata on the images of QUOR's
 * PE tests: every getter against what QUOR's field list says the image holds.
 */
class PeLoadConfigurationTest {
  static Stream<String> loadConfigImages() {
    return Stream.concat(PeFiles.named("lc-").stream(), PeFiles.named("linked-lc-").stream());
  }

  static Stream<String> hybridImages() {
    return Stream.concat(PeFiles.named("chpe-").stream(), PeFiles.named("linked-lc-").stream())
        .filter(name -> PeFiles.find(name, "kind") != null);
  }

  /** The Java value a getter must return for the manifest's unsigned value (or "absent"). */
  static Object javaValue(Class<?> type, String expected) {
    boolean absent = expected.equals("absent");
    long v = absent ? 0 : Long.parseUnsignedLong(expected);
    if (type == short.class) return (short) v;
    if (type == int.class) return (int) v;
    if (type == long.class) return v;
    if (type == OptionalLong.class) return absent ? OptionalLong.empty() : OptionalLong.of(v);
    if (type == OptionalInt.class) return absent ? OptionalInt.empty() : OptionalInt.of((int) v);
    throw new AssertionError("no value of " + type);
  }

  /** Compares every getter of {@code target} that the manifest names under {@code prefix}. */
  static int compareGetters(String image, String prefix, Object target) throws Exception {
    int compared = 0;
    for (Method m : target.getClass().getDeclaredMethods()) {
      String expected = PeFiles.find(image, prefix + m.getName());
      if (expected == null || m.getParameterCount() != 0) continue;
      assertEquals(javaValue(m.getReturnType(), expected), m.invoke(target),
          image + " " + prefix + m.getName());
      compared++;
    }
    return compared;
  }

  @ParameterizedTest
  @MethodSource("loadConfigImages")
  void everyGetterSaysWhatTheFieldListSays(String image) throws Exception {
    try (Binary binary = Binary.parse(PeFiles.require(image));
         LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow()) {
      // 49 plain and optional getters; the manifest skips CHPEMetadataPointer when it
      // holds a linked address.
      assertTrue(compareGetters(image, "", lc) >= 48, image);
      Optional<CodeIntegrity> ci = lc.getCodeIntegrity();
      assertEquals(!PeFiles.get(image, "CodeIntegrity.getFlags").equals("absent"), ci.isPresent());
      if (ci.isPresent()) {
        try (CodeIntegrity record = ci.get()) {
          assertEquals(4, compareGetters(image, "CodeIntegrity.", record));
        }
      }
    }
  }

  @Test
  void everyFieldOfTheListHasItsJavaGetter() throws Exception {
    // The manifest names each getter from QUOR's field list.
    String image = "lc-whole-pe32plus";
    PeFiles.require(image);
    int listed = 0;
    for (Method m : LoadConfiguration.class.getDeclaredMethods()) {
      if (PeFiles.find(image, m.getName()) != null) listed++;
    }
    // 51 getters, less the two that return objects.
    assertEquals(49, listed);
  }

  @Test
  void laterFieldsAreAbsentPastAStructureThatEndsAfterSEHandlerCount() {
    for (String image : List.of("lc-after-seh-count-pe32", "lc-after-seh-count-pe32plus")) {
      try (Binary binary = Binary.parse(PeFiles.require(image));
           LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow()) {
        assertTrue(lc.getSEHandlerTable().isPresent(), image);
        assertTrue(lc.getSEHandlerCount().isPresent(), image);
        assertEquals(OptionalLong.empty(), lc.getGuardCfcCheckFunctionPointer());
        assertEquals(OptionalInt.empty(), lc.getGuardFlags());
        assertEquals(Optional.empty(), lc.getCodeIntegrity());
        assertEquals(OptionalLong.empty(), lc.getCHPEMetadataPointer());
        assertEquals(Optional.empty(), lc.getCHPEMetadata());
        assertEquals(OptionalInt.empty(), lc.getDynamicValueRelocTableSection());
        assertEquals(OptionalInt.empty(), lc.getReserved3());
        assertEquals(OptionalLong.empty(), lc.getUmaFunctionPointers());
      }
    }
  }

  @Test
  void valuesKeepTheirBits() {
    try (Binary binary = Binary.parse(PeFiles.require("lc-top-bits-pe32plus"));
         LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
         CodeIntegrity ci = lc.getCodeIntegrity().orElseThrow()) {
      assertEquals((short) -32768, lc.getMajorVersion());
      assertEquals(0xFEDCBA9876543210L, lc.getSecurityCookie());
      assertEquals(OptionalInt.of(65535), lc.getDynamicValueRelocTableSection());
      assertEquals(OptionalInt.of(65535), lc.getReserved2());
      assertEquals(OptionalInt.of(-1), lc.getGuardFlags());
      assertEquals(Integer.MIN_VALUE, ci.getCatalogOffset());
    }
    try (Binary binary = Binary.parse(PeFiles.require("lc-size-top-bit-pe32"));
         LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow()) {
      assertEquals(Integer.MIN_VALUE, lc.getSize());
    }
  }

  @ParameterizedTest
  @MethodSource("loadConfigImages")
  void dataDirectoryTenLocatesTheStructure(String image) throws Exception {
    String path = PeFiles.require(image);
    try (Binary binary = Binary.parse(path);
         DataDirectory dir = binary.getLoadConfigurationDir().orElseThrow()) {
      PeOracle.Directory expected = PeOracle.loadConfigDirectory(path);
      assertEquals(expected.rva, dir.getRVA());
      assertEquals(expected.size, dir.getSize());
    }
  }

  @ParameterizedTest
  @MethodSource("hybridImages")
  void chpeMetadataHasTheClassOfItsFormAndItsFieldsInTableOrder(String image) throws Exception {
    try (Binary binary = Binary.parse(PeFiles.require(image));
         LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
         CHPEMetadata metadata = lc.getCHPEMetadata().orElseThrow()) {
      assertEquals((int) PeFiles.number(image, "version"), metadata.getVersion());
      if (PeFiles.get(image, "kind").equals("x86")) {
        assertInstanceOf(CHPEMetadataX86.class, metadata);
        return;
      }
      CHPEMetadataARM64 arm64 = assertInstanceOf(CHPEMetadataARM64.class, metadata);
      for (int i = 0; i < 22; i++) {
        String getter = PeFiles.get("arm64", "getter." + i);
        int value = (int) CHPEMetadataARM64.class.getMethod(getter).invoke(arm64);
        assertEquals((int) PeFiles.number(image, "field." + i), value, image + " " + getter);
      }
      // A getter like its neighbours, whatever its name says.
      int set = arm64.setX64InformationFunctionPointer();
      int get = arm64.getX64InformationFunctionPointer();
      assertEquals(set, arm64.setX64InformationFunctionPointer());
      assertEquals(get, arm64.getX64InformationFunctionPointer());
    }
  }

  @Test
  void chpeFieldsOfTheArm64FormAreDistinctAndNegative() throws Exception {
    try (Binary binary = Binary.parse(PeFiles.require("chpe-arm64-v2"));
         LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
         CHPEMetadataARM64 arm64 = (CHPEMetadataARM64) lc.getCHPEMetadata().orElseThrow()) {
      java.util.Set<Integer> seen = new java.util.HashSet<>();
      for (int i = 0; i < 22; i++) {
        int value = (int) CHPEMetadataARM64.class.getMethod(PeFiles.get("arm64", "getter." + i))
                        .invoke(arm64);
        assertTrue(value < 0);
        seen.add(value);
      }
      assertEquals(22, seen.size());
    }
  }

  @Test
  void metadataOfAKindNoClassFitsIsEmptyNotAnException() {
    assertEquals(Optional.empty(), quor.testing.Probe.unknownChpeMetadata());
    assertEquals(null, quor.testing.Probe.unknownExceptionEntry());
  }

  @Test
  void anX64ImageWithMetadataGivesTheArm64Form() {
    try (Binary binary = Binary.parse(PeFiles.require("chpe-x64-header-arm64ec"));
         LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
         CHPEMetadata metadata = lc.getCHPEMetadata().orElseThrow()) {
      assertInstanceOf(CHPEMetadataARM64.class, metadata);
      assertTrue(lc.getCHPEMetadataPointer().isPresent());
    }
  }

  @Test
  void recordsOutliveTheLoadConfigurationThatGaveThem() {
    try (Binary binary = Binary.parse(PeFiles.require("chpe-arm64-v2"))) {
      LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
      CodeIntegrity a = lc.getCodeIntegrity().orElseThrow();
      CodeIntegrity b = lc.getCodeIntegrity().orElseThrow();
      assertNotSame(a, b);
      CHPEMetadataARM64 chpe = (CHPEMetadataARM64) lc.getCHPEMetadata().orElseThrow();
      int flags = a.getFlags();
      int codeMap = chpe.getCodeMap();
      lc.destroy();
      a.destroy();
      assertEquals(flags, b.getFlags());
      assertEquals(codeMap, chpe.getCodeMap());
      assertEquals(2, chpe.getVersion());
      b.destroy();
      chpe.destroy();
    }
  }

  @Test
  void destroyedReceiversAnswerDefaults() {
    try (Binary binary = Binary.parse(PeFiles.require("chpe-arm64-v2"))) {
      LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
      CodeIntegrity ci = lc.getCodeIntegrity().orElseThrow();
      CHPEMetadataARM64 chpe = (CHPEMetadataARM64) lc.getCHPEMetadata().orElseThrow();
      DataDirectory dir = binary.getLoadConfigurationDir().orElseThrow();
      for (AutoCloseable c : List.<AutoCloseable>of(lc, ci, chpe, dir)) {
        try {
          c.close();
          c.close(); // twice: nothing more happens
        } catch (Exception e) {
          throw new AssertionError(e);
        }
      }
      assertEquals(0, lc.getSize());
      assertEquals(0L, lc.getSecurityCookie());
      assertEquals(OptionalLong.empty(), lc.getSEHandlerTable());
      assertEquals(OptionalInt.empty(), lc.getGuardFlags());
      assertEquals(Optional.empty(), lc.getCodeIntegrity());
      assertEquals(Optional.empty(), lc.getCHPEMetadata());
      assertEquals(0, ci.getCatalogOffset());
      assertEquals(0, chpe.getCodeMap());
      assertEquals(0, chpe.getVersion());
      assertEquals(0, dir.getRVA());
    }
  }

  @Test
  void destroyingNamesTheFamilies() {
    assumeTrue(Records.debugRun());
    for (String image : List.of("chpe-arm64-v2", "chpe-x86-v3")) {
      try (Binary binary = Binary.parse(PeFiles.require(image))) {
        LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
        CHPEMetadata chpe = lc.getCHPEMetadata().orElseThrow();
        CodeIntegrity ci = lc.getCodeIntegrity().orElseThrow();
        DataDirectory dir = binary.getLoadConfigurationDir().orElseThrow();
        int mark = Msg.mark();
        chpe.destroy();
        ci.destroy();
        lc.destroy();
        dir.destroy();
        assertEquals(
            List.of("Destroying: quor/pe/CHPEMetadata", "Destroying: quor/pe/CodeIntegrity",
                "Destroying: quor/pe/LoadConfiguration", "Destroying: quor/pe/DataDirectory"),
            Records.messages(Msg.since(mark), "debug"));
      }
    }
  }

  @Test
  void imagesWithoutALoadConfigurationGiveEmpty() {
    String path = PeFiles.require("arm64-functions");
    try (Binary binary = Binary.parse(path)) {
      assertFalse(binary.getLoadConfiguration().isPresent());
    }
  }
}
