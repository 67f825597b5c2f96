package quor.pe;

/** An ARM64 function-table entry: packed unwind data, or a pointer to an .xdata record. */
public abstract class RuntimeFunctionAArch64 extends ExceptionInfo {
  static {
    quor.Loader.load();
  }

  /**
   * The constructor of the two ARM64 forms, which only the bridge calls, over the native handle
   * {@code impl}: the classes are not for extending outside this API.
   */
  protected RuntimeFunctionAArch64(long impl) {
    super(impl);
  }

  /**
   * The function's length in bytes, 0 to 4294967295; 0 for an unpacked entry whose
   * .xdata record is not in the file.
   */
  public native long getLength();

  @Override
  public native void destroy();
}
