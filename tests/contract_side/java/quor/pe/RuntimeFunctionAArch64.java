package quor.pe;

/** An ARM64 exception entry. */
public class RuntimeFunctionAArch64 extends ExceptionInfo {
  protected RuntimeFunctionAArch64(long impl) { super(impl); }

  public native long getLength();

  @Override public native void destroy();
}
