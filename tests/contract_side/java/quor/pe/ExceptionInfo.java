package quor.pe;

/** One entry of the exception table. */
public class ExceptionInfo {
  long impl;

  protected ExceptionInfo(long impl) { this.impl = impl; }

  public native int getRVA();

  public native int getOffset();

  public native void destroy();
}
