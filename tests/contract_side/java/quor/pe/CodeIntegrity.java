package quor.pe;

/** The load configuration's code-integrity record. */
public class CodeIntegrity {
  long impl;

  CodeIntegrity(long impl) { this.impl = impl; }

  public native short getFlags();

  public native short getCatalog();

  public native int getCatalogOffset();

  public native int getReserved();

  public native void destroy();
}
