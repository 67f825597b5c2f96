package quor.dwarf.editor;

/** An array type. */
public class ArrayType extends Type {
  ArrayType(long impl) { super(impl); }

  @Override public native void destroy();
}
