package quor;

import java.lang.reflect.Method;

/**
 * Warnings of the Java side from before the bridge (and its logging) is loaded: to
 * Ghidra's {@code ghidra.util.Msg} when the class loader of quor can see it, with the
 * bridge's originator, else to the JDK's {@code System.Logger} named {@code quor}.
 */
final class EarlyLog {
  static final String ORIGINATOR = "ghidra-quor";

  private EarlyLog() {}

  static void warn(String message) {
    try {
      Class<?> msg = Class.forName("ghidra.util.Msg", true, EarlyLog.class.getClassLoader());
      Method warn = msg.getMethod("warn", Object.class, Object.class);
      warn.invoke(null, ORIGINATOR, message);
      return;
    } catch (ReflectiveOperationException | LinkageError | RuntimeException e) {
      // outside Ghidra: the JDK's logging below
    }
    System.getLogger("quor").log(System.Logger.Level.WARNING, message);
  }
}
