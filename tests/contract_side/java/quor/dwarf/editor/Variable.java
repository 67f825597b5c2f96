package quor.dwarf.editor;

/** A DWARF variable under construction, global or on the stack. */
public class Variable {
  long impl;

  Variable(long impl) { this.impl = impl; }

  public native Variable setAddr(long address);

  public native Variable setStackOffset(long offset);

  public native Variable setExternal();

  public native Variable setType(Type type);

  public native void destroy();
}
