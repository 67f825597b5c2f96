package quor.testing;

import java.util.ArrayList;
import java.util.List;
import java.util.logging.Handler;
import java.util.logging.LogRecord;
import java.util.logging.Logger;

/**
 * Run in a JVM whose class path has quor.jar but no ghidra.util.Msg: parses the ELF
 * file named by its argument and prints what reached the JDK's logger "quor", one
 * "LEVEL|message" line a record ("no Msg" first, when Msg is indeed absent).
 */
public final class SystemLoggerRecords {
  private SystemLoggerRecords() {}

  public static void main(String[] args) {
    try {
      Class.forName("ghidra.util.Msg");
      System.out.println("Msg is on the class path");
    } catch (ClassNotFoundException e) {
      System.out.println("no Msg");
    }
    List<LogRecord> records = new ArrayList<>();
    Logger logger = Logger.getLogger("quor");
    logger.addHandler(new Handler() {
      @Override
      public synchronized void publish(LogRecord r) {
        records.add(r);
      }

      @Override
      public void flush() {}

      @Override
      public void close() {}
    });
    if (quor.elf.Binary.parse(args[0]) != null) {
      System.out.println("parsed");
    }
    synchronized (logger.getHandlers()[0]) {
      for (LogRecord r : records) {
        System.out.println(r.getLevel() + "|" + r.getMessage());
      }
    }
  }
}
