package quor;

import java.util.logging.Level;
import java.util.logging.LogManager;
import java.util.logging.Logger;

/**
 * Outside Ghidra the bridge's records go to the JDK's {@code System.Logger} named
 * {@code quor}, which {@code java.util.logging} backs by default and whose console
 * would print every record from info up. Until the user configures that logger (a
 * {@code quor.level} in the logging configuration, or a level set before the bridge
 * loads), it passes warnings and errors only: a DWARF write prints nothing.
 */
final class SystemLoggerLevel {
  /** Held: java.util.logging keeps its loggers weakly, and a new one has no level. */
  private static Logger quor; // guarded by SystemLoggerLevel.class

  private SystemLoggerLevel() {}

  static synchronized void defaultToWarnings() {
    if (quor != null) {
      return;
    }
    try {
      Logger logger = Logger.getLogger("quor");
      if (logger.getLevel() == null
          && LogManager.getLogManager().getProperty("quor.level") == null) {
        logger.setLevel(Level.WARNING);
      }
      quor = logger;
    } catch (LinkageError | RuntimeException e) {
      // A runtime without java.logging: its own logger finder decides.
    }
  }
}
