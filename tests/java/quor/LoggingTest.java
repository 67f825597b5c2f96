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
    // The bridge's one list of its classes, in its order.
    List<String> order = List.of(Probe.registrationOrder());
    assertEquals(order, names);
    assertEquals(47, order.size());
    assertEquals("quor/Cleanup", order.get(0));
    assertEquals("quor/Utils", order.get(1));
    assertEquals(order.indexOf("quor/generic/Relocation") + 1, order.indexOf("quor/generic/Binary"));
    assertEquals("quor/macho/Utils", order.get(43));
    assertEquals("quor/internal/Checked", order.get(46));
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
