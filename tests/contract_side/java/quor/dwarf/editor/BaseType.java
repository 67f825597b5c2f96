package quor.dwarf.editor;

/** A base type. */
public class BaseType extends Type {
  /** Encodings, in the order of QUOR's values. */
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

  BaseType(long impl) { super(impl); }

  @Override public native void destroy();
}
