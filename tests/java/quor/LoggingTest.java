package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import ghidra.util.Msg;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quor.testing.Probe;
import quor.testing.Records;

class LoggingTest {
  /**
   * The order of the registration messages: a class nested under another is
   * announced after it, except under Function, EnumType and generic.Binary, which
   * are announced after the classes nested under them.
   */
  static final List<String> MESSAGE_ORDER = List.of(
      "quor/Utils",
      "quor/dwarf/Editor",
      "quor/dwarf/editor/CompilationUnit",
      "quor/dwarf/editor/Function$Parameter",
      "quor/dwarf/editor/Function$LexicalBlock",
      "quor/dwarf/editor/Function$Label",
      "quor/dwarf/editor/Function",
      "quor/dwarf/editor/Variable",
      "quor/dwarf/editor/Type",
      "quor/dwarf/editor/BaseType",
      "quor/dwarf/editor/EnumType$Value",
      "quor/dwarf/editor/EnumType",
      "quor/dwarf/editor/FunctionType",
      "quor/dwarf/editor/FunctionType$Parameter",
      "quor/dwarf/editor/PointerType",
      "quor/dwarf/editor/StructType",
      "quor/dwarf/editor/TypeDef",
      "quor/dwarf/editor/ArrayType",
      "quor/generic/Relocation",
      "quor/generic/Binary",
      "quor/elf/Binary",
      "quor/elf/Binary$RelocationsIterator",
      "quor/elf/Relocation",
      "quor/elf/Utils",
      "quor/pe/Binary",
      "quor/pe/LoadConfiguration",
      "quor/pe/CHPEMetadata",
      "quor/pe/CHPEMetadataARM64",
      "quor/pe/CHPEMetadataX86",
      "quor/pe/CodeIntegrity",
      "quor/pe/DataDirectory",
      "quor/pe/Binary$ExceptionsIterator",
      "quor/pe/ExceptionInfo",
      "quor/pe/RuntimeFunctionAArch64",
      "quor/pe/aarch64/PackedFunction",
      "quor/pe/aarch64/UnpackedFunction",
      "quor/pe/RuntimeFunctionX64",
      "quor/pe/Utils",
      "quor/macho/Header",
      "quor/macho/Binary",
      "quor/macho/FatBinary",
      "quor/macho/FatBinary$Iterator",
      "quor/macho/Utils");

  @Test
  void registrationIsLoggedAtDebugInTableOrder() {
    assumeTrue(Records.debugRun());
    Utils.getVersion(); // loads the bridge if nothing did yet
    List<Msg.Record> registered = Msg.records().stream()
        .filter(r -> String.valueOf(r.message).endsWith("' registered"))
        .collect(Collectors.toList());
    List<String> names = registered.stream()
        .map(r -> String.valueOf(r.message).replaceAll("^'(.*)' registered$", "$1"))
        .collect(Collectors.toList());
    assertEquals(MESSAGE_ORDER, names);
    for (Msg.Record r : registered) {
      assertEquals("debug", r.level);
      assertEquals("ghidra-quor", r.originator);
    }
  }

  @Test
  void withoutTheVariableNoDebugRecordReachesGhidraButInfoDoes() {
    assumeFalse(Records.debugRun());
    Utils.getVersion();
    int mark = Msg.mark();
    Probe.log(Probe.DEBUG, "a debug record");
    Probe.log(Probe.INFO, "an info record");
    assertTrue(Records.messages(Msg.records(), "debug").isEmpty(), Msg.records().toString());
    assertEquals(List.of("an info record"), Records.messages(Msg.sinceOnThisThread(mark), "info"));
  }

  @ParameterizedTest(name = "spdlog level {0} reaches Msg.{1}")
  @CsvSource({"0, trace", "1, debug", "2, info", "3, warn", "4, error", "5, error"})
  void everyLevelReachesItsMsgMethod(int spdlogLevel, String method) {
    withTraceLevel(() -> {
      int mark = Msg.mark();
      Probe.logSpdlog(spdlogLevel, "level " + spdlogLevel);
      List<Msg.Record> got = Msg.sinceOnThisThread(mark);
      assertEquals(1, got.size(), got.toString());
      assertEquals(method, got.get(0).level);
      assertEquals("ghidra-quor", got.get(0).originator);
      assertEquals("level " + spdlogLevel, got.get(0).message);
    });
  }

  @Test
  void offIsDroppedAndAnEmbeddedNulCutsThePayload() {
    withTraceLevel(() -> {
      int mark = Msg.mark();
      Probe.logSpdlog(6, "off");
      Probe.logSpdlog(3, "before\0after");
      Probe.log(Probe.ERR, "non-ASCII: \u00e9\u4e2d\ud83d\ude00");
      List<Msg.Record> got = Msg.sinceOnThisThread(mark);
      assertEquals(2, got.size(), got.toString());
      assertEquals("before", got.get(0).message);
      assertEquals("non-ASCII: \u00e9\u4e2d\ud83d\ude00", got.get(1).message);
    });
  }

  private static void withTraceLevel(Runnable body) {
    Utils.getVersion();
    int before = Probe.getSpdlogLevel();
    Probe.setLevel(Probe.TRACE);
    try {
      body.run();
    } finally {
      Probe.setLevel(before == 1 ? Probe.DEBUG : Probe.INFO);
    }
  }
}
