package quor.dwarf.editor;

import java.util.List;

/**
 * A function of a {@link CompilationUnit}. Its code is given as an entry address, a
 * [low, high) pair or a list of ranges, the last call winning. Setters return this
 * function; creating methods return a new object owning its native one, null once
 * this function is destroyed or for a null argument. Addresses are unsigned.
 */
public final class Function implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  private long impl;

  private Function(long impl) {
    this.impl = impl;
    quor.Cleanup.track(this, impl);
  }

  /** One address range [start, end) for {@link #setRanges}, read by the bridge. */
  public static final class Range {
    /** The first address of the range (unsigned). */
    public final long start;
    /** The address just past the range (unsigned). */
    public final long end;

    /** The range [{@code start}, {@code end}). */
    public Range(long start, long end) {
      this.start = start;
      this.end = end;
    }

    /** As {@code [0x1000, 0x1040)}. */
    @Override
    public String toString() {
      return String.format("[0x%x, 0x%x)", start, end);
    }
  }

  /** A formal parameter; it stays in the function when destroyed. */
  public static final class Parameter implements AutoCloseable {
    static {
      quor.Loader.load();
    }

    private long impl;

    private Parameter(long impl) {
      this.impl = impl;
      quor.Cleanup.track(this, impl);
    }

    /**
     * Frees this object's handle, at once; the parameter stays in its function and is still
     * written. Later calls do nothing.
     */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }

  /** A lexical block of the function; it stays in the function when destroyed. */
  public static final class LexicalBlock implements AutoCloseable {
    static {
      quor.Loader.load();
    }

    private long impl;

    private LexicalBlock(long impl) {
      this.impl = impl;
      quor.Cleanup.track(this, impl);
    }

    /**
     * Frees this object's handle, at once; the block stays in its function and is still written.
     * Later calls do nothing.
     */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }

  /** A label in the function; it stays in the function when destroyed. */
  public static final class Label implements AutoCloseable {
    static {
      quor.Loader.load();
    }

    private long impl;

    private Label(long impl) {
      this.impl = impl;
      quor.Cleanup.track(this, impl);
    }

    /**
     * Frees this object's handle, at once; the label stays in its function and is still written.
     * Later calls do nothing.
     */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }

  /** Starts the function at {@code address} (unsigned), with no length; returns this function. */
  public native Function setAddress(long address);

  /** The function's code as the one range [{@code low}, {@code high}); returns this function. */
  public native Function setLowHigh(long low, long high);

  /**
   * The function's code as {@code ranges}, in list order and unchecked. A list that
   * holds anything but {@link Range} objects (or a null) changes nothing.
   */
  public native Function setRanges(List<Range> ranges);

  /**
   * Marks the function visible outside its compilation unit (DW_AT_external); returns this
   * function.
   */
  public native Function setExternal();

  /** The type the function returns (void until set); returns this function. */
  public native Function setReturnType(Type type);

  /** Adds a formal parameter {@code name} of {@code type}, after those added before. */
  public native Parameter addParameter(String name, Type type);

  /** A variable at an offset from the frame; see {@link Variable#setStackOffset}. */
  public native Variable createStackVariable(String name);

  /** Adds a lexical block over [{@code start}, {@code end}) of the function's code. */
  public native LexicalBlock addLexicalBlock(long start, long end);

  /** Adds a label {@code name} at {@code address}. */
  public native Label addLabel(long address, String name);

  /**
   * Frees this object's handle, at once; the function stays in its compilation unit and is still
   * written. Later calls do nothing.
   */
  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
