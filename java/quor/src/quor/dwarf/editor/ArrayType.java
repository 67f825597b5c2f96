package quor.dwarf.editor;

/** An array of an element type with its element count. */
public final class ArrayType extends Type {
  private ArrayType(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
