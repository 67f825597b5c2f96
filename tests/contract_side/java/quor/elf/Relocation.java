package quor.elf;

/** An ELF relocation. */
public class Relocation extends quor.generic.Relocation {
  Relocation(long impl) { super(impl); }

  @Override public native void destroy();
}
