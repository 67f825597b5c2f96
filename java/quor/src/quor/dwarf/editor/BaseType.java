package quor.dwarf.editor;

/** A base type with its byte size and encoding. */
public final class BaseType extends Type {
  private BaseType(long impl) {
    super(impl);
  }

  /**
   * How the bits of a base type are read. The bridge passes the ordinal to QUOR, so
   * the constants are declared in the order of QUOR's enumeration (a test checks it).
   */
  public enum Encoding {
    /** No encoding. */
    NONE,
    /** A machine address (DW_ATE_address). */
    ADDRESS,
    /** A signed integer (DW_ATE_signed). */
    SIGNED,
    /** A signed character (DW_ATE_signed_char). */
    SIGNED_CHAR,
    /** An unsigned integer (DW_ATE_unsigned). */
    UNSIGNED,
    /** An unsigned character (DW_ATE_unsigned_char). */
    UNSIGNED_CHAR,
    /** A binary floating-point number (DW_ATE_float). */
    FLOAT,
    /** A truth value (DW_ATE_boolean). */
    BOOLEAN
  }

  @Override
  public native void destroy();
}
