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

    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }

  public native FunctionType setReturnType(Type type);

  public native Parameter addParameter(Type type);

  @Override
  public native void destroy();
}
