package quor.dwarf.editor;

/** An enumeration: 4 bytes wide until {@link #setSize}, with its enumerators. */
public final class EnumType extends Type {
  private EnumType(long impl) {
    super(impl);
  }

  /** One enumerator; it stays in the enumeration when destroyed. */
  public static final class Value implements AutoCloseable {
    static {
      quor.Loader.load();
    }

    private long impl;

    private Value(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }

    /**
     * Frees this object's handle, at once; the value stays in its enumeration and is still written.
     * Later calls do nothing.
     */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }

  /** The size in bytes (unsigned); returns this enumeration. */
  public native EnumType setSize(long size);

  /** Adds the enumerator {@code name} = {@code value} (signed). */
  public native Value addValue(String name, long value);

  @Override
  public native void destroy();
}
