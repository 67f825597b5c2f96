package quor.dwarf.editor;

/** A function type: a return type (void until set) and parameter types. */
public final class FunctionType extends Type {
  private FunctionType(long impl) {
    super(impl);
  }

  /** One parameter type; it stays in the function type when destroyed. */
  public static final class Parameter implements AutoCloseable {
    static {
      quor.Loader.load();
    }

    private long impl;

    private Parameter(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }

    /**
     * Frees this object's handle, at once; the parameter type stays in its function type and is
     * still written. Later calls do nothing.
     */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }

  /** The type a function of this type returns (void until set); returns this function type. */
  public native FunctionType setReturnType(Type type);

  /** Adds a parameter of {@code type}, after those added before. */
  public native Parameter addParameter(Type type);

  @Override
  public native void destroy();
}
