package ghidra.util;

import java.util.ArrayList;
import java.util.List;

/**
 * Stand-in for Ghidra's message facility, for tests and tools outside Ghidra. It
 * records every message; with the system property {@code ghidra.msg.print} set to a
 * level name (trace, debug, info, warn, error) it also prints messages of that level
 * and above to standard error.
 */
public final class Msg {
  /** One message as Ghidra would have received it. */
  public static final class Record {
    public final String level;
    public final Object originator;
    public final Object message;
    /** The thread that sent it. */
    public final Thread thread;

    Record(String level, Object originator, Object message) {
      this.level = level;
      this.originator = originator;
      this.message = message;
      this.thread = Thread.currentThread();
    }

    @Override
    public String toString() {
      return level + " [" + originator + "] " + message;
    }
  }

  private static final String[] LEVELS = {"trace", "debug", "info", "warn", "error"};
  private static final List<Record> RECORDS = new ArrayList<>();
  private static final int PRINT_FROM = indexOf(System.getProperty("ghidra.msg.print", ""));

  private static int held; // guarded by Msg.class

  private Msg() {}

  /**
   * Until as many {@link #release()} calls, records are kept but not printed: a tool
   * that reports them itself (the inspector, under a file's errors) shows each once.
   */
  public static synchronized void hold() {
    held++;
  }

  /** Ends one {@link #hold()}. */
  public static synchronized void release() {
    held = Math.max(0, held - 1);
  }

  public static void trace(Object originator, Object message) {
    record("trace", originator, message);
  }

  public static void debug(Object originator, Object message) {
    record("debug", originator, message);
  }

  public static void info(Object originator, Object message) {
    record("info", originator, message);
  }

  public static void warn(Object originator, Object message) {
    record("warn", originator, message);
  }

  public static void error(Object originator, Object message) {
    record("error", originator, message);
  }

  /** Everything received so far, oldest first. */
  public static synchronized List<Record> records() {
    return new ArrayList<>(RECORDS);
  }

  /** The number of records so far; with {@link #sinceOnThisThread(int)}, what a test caused. */
  public static synchronized int mark() {
    return RECORDS.size();
  }

  /** Every record since {@code mark}, from any thread. */
  public static synchronized List<Record> since(int mark) {
    return new ArrayList<>(RECORDS.subList(Math.min(mark, RECORDS.size()), RECORDS.size()));
  }

  /**
   * The records the calling thread sent since {@code mark}: what a test's own calls
   * logged, without what other threads (the cleaner thread among them) sent meanwhile.
   */
  public static synchronized List<Record> sinceOnThisThread(int mark) {
    List<Record> mine = new ArrayList<>();
    Thread self = Thread.currentThread();
    for (Record r : RECORDS.subList(Math.min(mark, RECORDS.size()), RECORDS.size())) {
      if (r.thread == self) {
        mine.add(r);
      }
    }
    return mine;
  }

  private static synchronized void record(String level, Object originator, Object message) {
    RECORDS.add(new Record(level, originator, message));
    if (held == 0 && PRINT_FROM >= 0 && indexOf(level) >= PRINT_FROM) {
      System.err.println(level.toUpperCase() + ": " + message);
    }
  }

  private static int indexOf(String level) {
    for (int i = 0; i < LEVELS.length; i++) {
      if (LEVELS[i].equals(level)) {
        return i;
      }
    }
    return -1;
  }
}
