package quor.pe.aarch64;

/**
 * An ARM64 entry that points to an .xdata record (flag 0). When that record is not in
 * the file, the unwind part is empty: no scopes, no codes, offsets 0.
 */
public final class UnpackedFunction extends quor.pe.RuntimeFunctionAArch64 {
  static {
    quor.Loader.load();
  }

  private UnpackedFunction(long impl) {
    super(impl);
  }

  /** Whether the .xdata header takes its extended two-word form. */
  public native boolean isExtended();

  /** The RVA of the .xdata record, its 32 bits unchanged. */
  public native int getXdataRVA();

  /** The file offset of the unwind codes. */
  public native long getUnwindCodeOffset();

  /** The file offset of the epilog scopes. */
  public native long getEpilogScopesOffset();

  /** How many epilog scopes the record lists (none when its E bit is set). */
  public native long getNbEpilogScopes();

  /** The file offset of the exception-handler RVA; 0 without a handler. */
  public native long getExceptionHandlerOffset();

  /** A new array holding a copy of the unwind-code bytes; empty for none. */
  public native byte[] getUnwindCode();

  @Override
  public native void destroy();
}
