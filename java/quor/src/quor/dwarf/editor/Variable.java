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
    quor.Cleanup.track(this, impl);
  }

  /** Located at {@code address} (unsigned). */
  public native Variable setAddr(long address);

  /** Located at {@code offset} bytes from the function's frame base (signed: -8). */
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
