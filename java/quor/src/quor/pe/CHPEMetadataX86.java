package quor.pe;

/** The x86 form of CHPE metadata; only its version is read. */
public final class CHPEMetadataX86 extends CHPEMetadata {
  static {
    quor.Loader.load();
  }

  private CHPEMetadataX86(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
