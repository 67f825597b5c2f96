package quor.dwarf.editor;

/** A typedef. */
public class TypeDef extends Type {
  TypeDef(long impl) { super(impl); }

  @Override public native void destroy();
}
