package quor.pe.aarch64;

/** An ARM64 entry with packed unwind data. */
public class PackedFunction extends quor.pe.RuntimeFunctionAArch64 {
  PackedFunction(long impl) { super(impl); }

  @Override public native void destroy();
}
