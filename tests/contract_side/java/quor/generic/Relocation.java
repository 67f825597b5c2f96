package quor.generic;

/** A relocation of any format. */
public class Relocation {
  long impl;

  protected Relocation(long impl) { this.impl = impl; }

  public native long getAddress();

  public native int getSize();

  public native void destroy();
}
