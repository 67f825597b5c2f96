package quor.macho;

/** A parsed fat file and its images. */
public class FatBinary {
  /** A walk over the fat file's images. */
  public static class Iterator {
    long impl;

    Iterator(long impl) { this.impl = impl; }

    public native boolean hasNext();

    public native Binary next();

    public native void destroy();
  }

  long impl;

  FatBinary(long impl) { this.impl = impl; }

  public static native FatBinary parse(String path);

  public native Iterator iterator();

  public native void destroy();
}
