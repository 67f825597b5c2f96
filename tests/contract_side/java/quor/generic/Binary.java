package quor.generic;

import java.util.OptionalLong;

/** A parsed binary of any format. */
public class Binary {
  long impl;

  protected Binary(long impl) { this.impl = impl; }

  public native long getImageBase();

  public native OptionalLong offsetToVirtualAddress(long offset, long slide);

  public native void destroy();
}
