package quor.dwarf.editor;

/** A pointer type, as wide as an address of the binary. */
public final class PointerType extends Type {
  private PointerType(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
