package quor.testing;

import ghidra.util.Msg;
import java.util.List;
import java.util.stream.Collectors;

/** Helpers over the records that the stand-in ghidra.util.Msg received. */
public final class Records {
  private Records() {}

  public static boolean debugRun() {
    return System.getenv("QUOR_JNI_DEBUG") != null;
  }

  public static List<String> messages(List<Msg.Record> records, String level) {
    return records.stream()
        .filter(r -> r.level.equals(level))
        .map(r -> String.valueOf(r.message))
        .collect(Collectors.toList());
  }
}
