package quor.dwarf.editor;

/** A class, structure or union with its byte size (0 until set) and members. */
public final class StructType extends Type {
  private StructType(long impl) {
    super(impl);
  }

  /**
   * Which aggregate it is. The bridge passes the ordinal to QUOR, so the constants
   * are declared in the order of QUOR's enumeration (a test checks it).
   */
  public enum Type {
    /** A class (DW_TAG_class_type). */
    CLASS,
    /** A structure (DW_TAG_structure_type). */
    STRUCT,
    /** A union (DW_TAG_union_type). */
    UNION
  }

  /**
   * A member of the structure, which keeps it. It holds nothing native, so it has
   * nothing to release.
   */
  public static final class Member {
    private long impl;

    private Member(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }
  }

  /** The size in bytes; the int is sign-extended (-1 is 2^64 - 1). */
  public native StructType setSize(int size);

  /** Adds a member of {@code type} at byte {@code offset} (signed). */
  public native Member addMember(String name, quor.dwarf.editor.Type type, long offset);

  @Override
  public native void destroy();
}
