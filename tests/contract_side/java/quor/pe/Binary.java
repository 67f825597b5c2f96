package quor.pe;

import java.util.Optional;

/** A parsed PE image. */
public class Binary extends quor.generic.Binary {
  /** A walk over the image's exception entries. */
  public static class ExceptionsIterator {
    long impl;

    ExceptionsIterator(long impl) { this.impl = impl; }

    public native boolean hasNext();

    public native ExceptionInfo next();

    public native void destroy();
  }

  Binary(long impl) { super(impl); }

  public static native Binary parse(String path);

  public native Optional<LoadConfiguration> getLoadConfiguration();

  public native Optional<DataDirectory> getLoadConfigurationDir();

  public native ExceptionsIterator getExceptions();

  @Override public native void destroy();
}
