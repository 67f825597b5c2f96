package quor.elf;

/** A parsed ELF file. */
public class Binary extends quor.generic.Binary {
  /** A walk over the binary's relocations. */
  public static class RelocationsIterator {
    long impl;

    RelocationsIterator(long impl) { this.impl = impl; }

    public native boolean hasNext();

    public native Relocation next();

    public native void destroy();
  }

  Binary(long impl) { super(impl); }

  public static native Binary parse(String path);

  public native RelocationsIterator getRelocations();

  @Override public native void destroy();
}
