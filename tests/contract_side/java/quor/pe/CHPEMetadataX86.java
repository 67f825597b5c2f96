package quor.pe;

/** CHPE metadata of the x86 form. */
public class CHPEMetadataX86 extends CHPEMetadata {
  CHPEMetadataX86(long impl) { super(impl); }

  @Override public native void destroy();
}
