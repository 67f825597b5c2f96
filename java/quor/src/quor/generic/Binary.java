package quor.generic;

import java.util.OptionalLong;

/**
 * What every parsed binary answers, whatever its format. Objects are made by the
 * format parsers ({@code quor.elf.Binary.parse}, ...); {@link #destroy()} releases
 * the native binary. Objects borrowed from another one (the binaries of a fat file)
 * must not be used after their owner is destroyed.
 */
public abstract class Binary implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  protected long impl;

  protected Binary(long impl) {
    this.impl = impl;
  }

  /** The address the image prefers to be loaded at (unsigned). */
  public native long getImageBase();

  /**
   * The virtual address of file offset {@code offset}; with a non-zero {@code slide},
   * rebased on it instead of the image base. Empty when no part of the image maps
   * the offset.
   */
  public native OptionalLong offsetToVirtualAddress(long offset, long slide);

  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
