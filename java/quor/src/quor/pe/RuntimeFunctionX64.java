package quor.pe;

/** An x86-64 RUNTIME_FUNCTION entry (also what ARM64EC images keep in their directory). */
public final class RuntimeFunctionX64 extends ExceptionInfo {
  static {
    quor.Loader.load();
  }

  private RuntimeFunctionX64(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
