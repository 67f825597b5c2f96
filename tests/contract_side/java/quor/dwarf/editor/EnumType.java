package quor.dwarf.editor;

/** An enumeration type. */
public class EnumType extends Type {
  /** One enumerator. */
  public static class Value {
    long impl;

    Value(long impl) { this.impl = impl; }

    public native void destroy();
  }

  EnumType(long impl) { super(impl); }

  public native EnumType setSize(long size);

  public native Value addValue(String name, long value);

  @Override public native void destroy();
}
