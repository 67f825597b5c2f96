package quor.dwarf.editor;

/** A DWARF compilation unit under construction. */
public class CompilationUnit {
  long impl;

  CompilationUnit(long impl) { this.impl = impl; }

  public native void setProducer(String producer);

  public native Function createFunction(String name);

  public native Variable createVariable(String name);

  public native Type createGenericType(String name);

  public native EnumType createEnum(String name);

  public native TypeDef createTypedef(String name, Type type);

  public native StructType createStructure(String name, StructType.Type kind);

  public native BaseType createBaseType(String name, int size, BaseType.Encoding encoding);

  public native FunctionType createFunctionType(String name);

  public native Type createVoidType();

  public native ArrayType createArray(String name, Type element, int count);

  public native void destroy();
}
