package quor.dwarf.editor;

/** A class, structure or union. */
public class StructType extends Type {
  /** Kinds, in the order of QUOR's values. */
  public enum Type { CLASS, STRUCT, UNION }

  /** One member of the structure. */
  public static class Member {
    long impl;

    Member(long impl) { this.impl = impl; }
  }

  StructType(long impl) { super(impl); }

  public native StructType setSize(int size);

  public native Member addMember(String name, quor.dwarf.editor.Type type, long offset);

  @Override public native void destroy();
}
