package quor.macho;

/** A parsed Mach-O image. */
public class Binary extends quor.generic.Binary {
  Binary(long impl) { super(impl); }

  public static native Binary parse(String path);

  public native Header getHeader();

  @Override public native void destroy();
}
