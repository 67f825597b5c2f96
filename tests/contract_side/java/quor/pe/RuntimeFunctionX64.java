package quor.pe;

/** An x86-64 exception entry. */
public class RuntimeFunctionX64 extends ExceptionInfo {
  RuntimeFunctionX64(long impl) { super(impl); }

  @Override public native void destroy();
}
