package quor.testing;

/** Test-only natives (libquor-jni-probe.so), loaded after the bridge. */
public final class Probe {
  /** QUOR log levels. */
  public static final int TRACE = 1;
  public static final int DEBUG = 2;
  public static final int INFO = 3;
  public static final int WARN = 4;
  public static final int ERR = 5;
  public static final int CRITICAL = 6;

  static {
    quor.Loader.load();
    System.load(System.getProperty("quor.jni.probe"));
  }

  private Probe() {}

  public static native void log(int level, String message);

  public static native void logSpdlog(int spdlogLevel, String message);

  public static native void setLevel(int level);

  /** Logs from `threads` new native threads, `records` warnings each: "text thread record". */
  public static native void logFromNativeThreads(int threads, int records, String text);

  public static native int getSpdlogLevel();

  public static native java.util.OptionalLong optionalLong(boolean present, long value);

  public static native java.util.OptionalInt optionalInt(boolean present, int value);

  public static native java.util.Optional<quor.elf.Relocation> optionalRelocation(
      quor.elf.Binary binary, int index);

  public static native long[] readPairs(java.util.List<Pair> pairs);

  public static native int ordinal(Color color);

  public static native long mallocInUse();

  /** What quor.pe.LoadConfiguration.getCHPEMetadata gives for a kind no class fits. */
  public static native java.util.Optional<quor.pe.CHPEMetadata> unknownChpeMetadata();

  /** What the exceptions iterator gives for an entry of an architecture no class fits. */
  public static native quor.pe.ExceptionInfo unknownExceptionEntry();

  /** Reads the byte just past a new heap block of `size` bytes: a fault on purpose. */
  public static native int readPastHeapBlock(int size);

  /** a + b in C++ int arithmetic: undefined behaviour on purpose when it overflows. */
  public static native int addSigned(int a, int b);

  /** The constant the bridge gives each raw CPU type value, by QUOR's name for it. */
  public static native quor.macho.Header.CpuType[] cpuTypes(int[] values);

  /** The constant the bridge gives each raw file type value, by QUOR's name for it. */
  public static native quor.macho.Header.FileType[] fileTypes(int[] values);


  /** An element type for list reading. */
  public static final class Pair {
    public final long first;
    public final long second;

    public Pair(long first, long second) {
      this.first = first;
      this.second = second;
    }
  }

  /** An enum for ordinal reading. */
  public enum Color {
    RED,
    GREEN,
    BLUE
  }
}
