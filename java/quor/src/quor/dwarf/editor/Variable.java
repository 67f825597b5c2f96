package quor.dwarf.editor;

/**
 * A global variable of a {@link CompilationUnit} or a stack variable of a
 * {@link Function}. Setters return this variable; the last location given wins.
 */
public final class Variable implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  private long impl;

  private Variable(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** Located at {@code address} (unsigned). */
  public native Variable setAddr(long address);

  /**
   * Located at {@code offset} bytes (signed: -8) from the function's frame base: the
   * canonical frame address (CFA), the value of the stack pointer just before the
   * call instruction that entered the function ({@code DW_OP_fbreg} from
   * {@code DW_OP_call_frame_cfa}). The frame pointer is not the base: at {@code -O0},
   * after the usual prologue ({@code push rbp; mov rbp, rsp}), the CFA is
   * {@code rbp + 16} on x86-64 and {@code ebp + 8} on i386, so a variable at
   * {@code [rbp-0x14]} is at {@code -0x14 - 16 = -0x24}, and one at {@code [ebp-0xc]}
   * at {@code -0xc - 8 = -0x14}. Where the frame pointer is not kept ({@code -O2}),
   * the CFA is {@code rsp} (or {@code esp}) plus the bytes the function has pushed
   * and reserved, plus the return address's 8 (or 4), at the point of use.
   */
  public native Variable setStackOffset(long offset);

  /**
   * Marks the variable visible outside its compilation unit (DW_AT_external); returns this
   * variable.
   */
  public native Variable setExternal();

  /** The variable's type; returns this variable. */
  public native Variable setType(Type type);

  /**
   * Frees this object's handle, at once; the variable stays in its unit or function and is still
   * written. Later calls do nothing.
   */
  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
