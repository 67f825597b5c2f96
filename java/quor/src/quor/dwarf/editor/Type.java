package quor.dwarf.editor;

/**
 * A type of a {@link CompilationUnit}: a plain {@code Type} is a generic type (known
 * only by its name) or void; the subclasses are the other kinds. Every kind shares
 * this class's handle, and any of them is accepted wherever a type is asked for.
 */
public class Type implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  long impl;

  Type(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** A new pointer type to this type (each call makes one); null once destroyed. */
  public native PointerType getPointerTo();

  /**
   * A new {@code const} qualifier of this type ({@code DW_TAG_const_type}), in the
   * same unit; each call makes one. {@code const char *} is
   * {@code charType.getConstOf().getPointerTo()}. Null once this type is destroyed.
   */
  public Type getConstOf() {
    return FidelityNatives.constOf(this);
  }

  /**
   * Frees this object's handle, at once; the type stays in its compilation unit and is still
   * written. Later calls do nothing.
   */
  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
