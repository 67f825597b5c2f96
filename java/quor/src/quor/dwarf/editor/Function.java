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
    quor.internal.Cleanup.track(this, impl);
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
      quor.internal.Cleanup.track(this, impl);
    }

    /**
     * Locates the parameter at {@code offset} bytes (signed) from the function's
     * frame base, the same base as {@link Variable#setStackOffset}'s: the canonical
     * frame address (CFA), the value of the stack pointer just before the call
     * instruction that entered the function. So the offsets a disassembly shows from
     * the frame pointer need the distance from it to the CFA added: at {@code -O0},
     * after the usual prologue, the CFA is {@code rbp + 16} on x86-64 and
     * {@code ebp + 8} on i386. A parameter at {@code [rbp-0x14]} is at {@code -0x24};
     * on i386 the first stack argument, {@code [ebp+8]}, is at 0. The function gets
     * its frame base ({@code DW_AT_frame_base}, {@code DW_OP_call_frame_cfa}); the
     * last offset given wins. Nothing changes once the parameter is destroyed.
     *
     * @return this parameter
     */
    public Parameter setStackOffset(long offset) {
      FidelityNatives.setParameterStackOffset(this, offset);
      return this;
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

  /**
   * A lexical block of the function, or of the block it is nested in; it stays when
   * destroyed. Its stack variables and nested blocks are written inside it, so a
   * debugger shows them only while the program is in the block's range, and a
   * variable of an inner block hides one of the same name outside it.
   */
  public static final class LexicalBlock implements AutoCloseable {
    static {
      quor.Loader.load();
    }

    private long impl;

    private LexicalBlock(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }

    /**
     * A variable of this block, at an offset from the function's frame base: see
     * {@link Variable#setStackOffset}. Null once this block is destroyed, or for a
     * null name.
     */
    public Variable createStackVariable(String name) {
      return FidelityNatives.createBlockStackVariable(this, name);
    }

    /**
     * A block [{@code low}, {@code high}) nested in this one (addresses unsigned),
     * which should lie inside it. Null once this block is destroyed.
     */
    public LexicalBlock addLexicalBlock(long low, long high) {
      return FidelityNatives.addNestedBlock(this, low, high);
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
      quor.internal.Cleanup.track(this, impl);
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

  /**
   * Says that the parameters added are all the function has ({@code DW_AT_prototyped}):
   * a debugger then shows a function without parameters as {@code (void)} rather
   * than {@code ()}, and passes arguments by their declared types.
   *
   * @return this function
   */
  public Function setPrototyped() {
    FidelityNatives.setPrototyped(this);
    return this;
  }

  /** Adds a formal parameter {@code name} of {@code type}, after those added before. */
  public native Parameter addParameter(String name, Type type);

  /**
   * A variable at an offset from the function's frame base, in scope in the whole
   * function; see {@link Variable#setStackOffset}. A variable of part of the
   * function belongs to a block: {@link LexicalBlock#createStackVariable}.
   */
  public native Variable createStackVariable(String name);

  /**
   * A block [{@code start}, {@code end}) directly in the function; blocks nest
   * through {@link LexicalBlock#addLexicalBlock}.
   */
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
