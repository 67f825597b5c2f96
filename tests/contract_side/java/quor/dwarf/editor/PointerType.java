package quor.dwarf.editor;

/** A pointer type. */
public class PointerType extends Type {
  PointerType(long impl) { super(impl); }

  @Override public native void destroy();
}
