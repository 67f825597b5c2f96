package quor.pe;

/** The CHPE metadata of a hybrid image. */
public class CHPEMetadata {
  long impl;

  protected CHPEMetadata(long impl) { this.impl = impl; }

  public native int getVersion();

  public native void destroy();
}
