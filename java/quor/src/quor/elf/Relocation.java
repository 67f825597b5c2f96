package quor.elf;

/** An ELF relocation, borrowed from its binary. */
public final class Relocation extends quor.generic.Relocation {
  static {
    quor.Loader.load();
  }

  private Relocation(long impl) {
    super(impl);
  }

  @Override
  public native void destroy();
}
