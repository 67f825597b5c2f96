package quor.pe.aarch64;

/** An ARM64 entry whose unwind data is packed into the entry (flag 1, or 2 for a fragment). */
public final class PackedFunction extends quor.pe.RuntimeFunctionAArch64 {
  static {
    quor.Loader.load();
  }

  private PackedFunction(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
