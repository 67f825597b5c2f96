package quor.cli;

import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.util.ArrayList;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.Level;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/**
 * The warnings and errors the bridge logs while one input is inspected: what a file
 * that could not be read in full says of itself. They reach the stand-in
 * ghidra.util.Msg when it is on the class path (the launchers put it there; read
 * through its {@code mark()} and {@code since(int)}), else the JDK's logger "quor".
 * While it collects, they are not printed as well: the inspector shows each once, in
 * the file's report or with its error.
 */
final class InputRecords implements AutoCloseable {
  /** One record: an error, or else a warning. */
  record Entry(boolean error, String message) {}

  private static final Method MARK = msgMethod("mark");
  private static final Method SINCE = msgMethod("since", int.class);
  private static final Method HOLD = msgMethod("hold");
  private static final Method RELEASE = msgMethod("release");

  private final List<Entry> logged = new ArrayList<>();
  private final Logger logger = Logger.getLogger("quor");
  private final Handler handler;
  private final int mark;
  private final boolean printedByParents;

  private InputRecords() {
    mark = MARK != null ? (int) invoke(MARK) : 0;
    if (HOLD != null && RELEASE != null) {
      invoke(HOLD);
    }
    printedByParents = logger.getUseParentHandlers();
    handler = MARK != null ? null : new Handler() {
      @Override
      public synchronized void publish(LogRecord r) {
        if (r.getLevel().intValue() >= Level.WARNING.intValue()) {
          logged.add(new Entry(r.getLevel().intValue() >= Level.SEVERE.intValue(), r.getMessage()));
        }
      }

      @Override
      public void flush() {}

      @Override
      public void close() {}
    };
    if (handler != null) {
      logger.addHandler(handler);
      logger.setUseParentHandlers(false);
    }
  }

  /** Starts collecting; {@link #close()} stops. */
  static InputRecords start() {
    // What loading the bridge reports (a cache it cannot use) is no file's: said before.
    quor.Loader.load();
    return new InputRecords();
  }

  /** What was logged since {@link #start()}, oldest first. */
  List<Entry> entries() {
    if (SINCE == null) {
      synchronized (handler) {
        return List.copyOf(logged);
      }
    }
    List<Entry> out = new ArrayList<>();
    for (Object r : (List<?>) invoke(SINCE, mark)) {
      String level = String.valueOf(field(r, "level"));
      if (level.equals("error") || level.equals("warn")) {
        out.add(new Entry(level.equals("error"), String.valueOf(field(r, "message"))));
      }
    }
    return out;
  }

  @Override
  public void close() {
    if (handler != null) {
      logger.removeHandler(handler);
      logger.setUseParentHandlers(printedByParents);
    }
    if (HOLD != null && RELEASE != null) {
      invoke(RELEASE);
    }
  }

  private static Method msgMethod(String name, Class<?>... parameters) {
    try {
      return Class.forName("ghidra.util.Msg").getMethod(name, parameters);
    } catch (ReflectiveOperationException | LinkageError e) {
      return null; // no stand-in Msg: the records go to System.Logger
    }
  }

  private static Object invoke(Method method, Object... args) {
    try {
      return method.invoke(null, args);
    } catch (ReflectiveOperationException e) {
      throw new IllegalStateException("ghidra.util.Msg." + method.getName() + " failed", e);
    }
  }

  private static Object field(Object record, String name) {
    try {
      Field field = record.getClass().getField(name);
      return field.get(record);
    } catch (ReflectiveOperationException e) {
      throw new IllegalStateException("a ghidra.util.Msg record without " + name, e);
    }
  }
}
