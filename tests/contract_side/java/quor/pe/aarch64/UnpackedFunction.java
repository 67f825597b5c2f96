package quor.pe.aarch64;

/** An ARM64 entry with an .xdata record. */
public class UnpackedFunction extends quor.pe.RuntimeFunctionAArch64 {
  UnpackedFunction(long impl) { super(impl); }

  public native boolean isExtended();

  public native int getXdataRVA();

  public native long getUnwindCodeOffset();

  public native long getEpilogScopesOffset();

  public native long getNbEpilogScopes();

  public native long getExceptionHandlerOffset();

  public native byte[] getUnwindCode();

  @Override public native void destroy();
}
