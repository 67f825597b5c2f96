package quor.dwarf.editor;

/**
 * One compilation unit of a {@link quor.dwarf.Editor}, and the factory of all it
 * holds: functions, global variables and types. Every factory makes a new object
 * that owns its native one; null once this unit is destroyed, or for a null
 * argument. Destroying the unit leaves what it made usable and written.
 */
public final class CompilationUnit implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  private long impl;

  private CompilationUnit(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** The unit's DW_AT_producer ("QUOR" until set). */
  public native void setProducer(String producer);

  /**
   * A function named {@code name}; give it its code with {@link Function#setLowHigh} or {@link
   * Function#setRanges}.
   */
  public native Function createFunction(String name);

  /** A global variable; give it its address with {@link Variable#setAddr}. */
  public native Variable createVariable(String name);

  /** A type known only by its name. */
  public native Type createGenericType(String name);

  /** An enumeration, 4 bytes wide until {@link EnumType#setSize}. */
  public native EnumType createEnum(String name);

  /** A typedef: {@code name} for {@code aliased}. */
  public native TypeDef createTypedef(String name, Type aliased);

  /**
   * A class, structure or union, as {@code kind} says, of size 0 until {@link StructType#setSize}.
   */
  public native StructType createStructure(String name, StructType.Type kind);

  /** A base type of {@code size} bytes; the int is sign-extended (-1 is 2^64 - 1). */
  public native BaseType createBaseType(String name, int size, BaseType.Encoding encoding);

  /**
   * A function type (for pointers to functions), returning void until {@link
   * FunctionType#setReturnType}.
   */
  public native FunctionType createFunctionType(String name);

  /** void: a reference to it is written as no type at all. */
  public native Type createVoidType();

  /** An array of {@code count} elements; the int is sign-extended (-1 is 2^64 - 1). */
  public native ArrayType createArray(String name, Type element, int count);

  /**
   * Frees this object's handle, at once; the unit, and all it made, stays in its editor and is
   * still written. Later calls do nothing.
   */
  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
