package quor.dwarf.editor;

/** A new name for another type. */
public final class TypeDef extends Type {
  private TypeDef(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
