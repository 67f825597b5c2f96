package quor.dwarf.editor;

/** A function type. */
public class FunctionType extends Type {
  /** One parameter of the function type. */
  public static class Parameter {
    long impl;

    Parameter(long impl) { this.impl = impl; }

    public native void destroy();
  }

  FunctionType(long impl) { super(impl); }

  public native FunctionType setReturnType(Type type);

  public native Parameter addParameter(Type type);

  @Override public native void destroy();
}
