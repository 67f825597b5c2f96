package quor.dwarf.editor;

/** A DWARF type of any kind. */
public class Type {
  long impl;

  protected Type(long impl) { this.impl = impl; }

  public native PointerType getPointerTo();

  public native void destroy();
}
