package quor.pe;

/** One entry of the data-directory table. */
public class DataDirectory {
  long impl;

  DataDirectory(long impl) { this.impl = impl; }

  public native int getRVA();

  public native int getSize();

  public native void destroy();
}
