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
    NONE,
    ADDRESS,
    SIGNED,
    SIGNED_CHAR,
    UNSIGNED,
    UNSIGNED_CHAR,
    FLOAT,
    BOOLEAN
  }

  @Override
  public native void destroy();
}
