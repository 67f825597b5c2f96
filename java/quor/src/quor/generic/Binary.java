package quor.generic;

import java.util.OptionalLong;

/**
 * What every parsed binary answers, whatever its format. Objects are made by the
 * format parsers ({@code quor.elf.Binary.parse}, ...); {@link #destroy()} releases
 * the native binary.
 *
 * <h2>Threads and release</h2>
 * What holds for every object of this package's kind (binaries, relocations,
 * iterators and the other objects that wrap a native one):
 * <ul>
 *   <li>{@code destroy()} and {@code close()} may be called any number of times, also by
 *       several threads at once: the native object is freed exactly once, and afterwards
 *       every method answers its default (0, false, null, an empty optional, an iterator
 *       at its end); the first such call on an object of each class is logged as a
 *       warning, since it is the caller's fault.
 *   <li>An object never destroyed is freed by the cleaner thread once it is unreachable.
 *   <li>A borrowed object (a relocation, an exception entry, a fat file's binary, a
 *       header, a load configuration, ...) and an iterator keep reachable the object
 *       whose native memory they read. When that object was destroyed while something
 *       borrowed from it, its native memory stays until nothing can reach it any more:
 *       a borrower used after its owner's {@code destroy()} answers what it answered
 *       before. So borrowers need no {@code close()}, and no order of destroys is
 *       wrong.
 *   <li>Outside the contract, with undefined results up to a crash of the JVM: a method
 *       running on one thread while another thread destroys the same object. Do not
 *       share an object between threads without ordering its last use before its
 *       destroy.
 * </ul>
 */
public abstract class Binary implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  protected long impl;

  /** What a borrowed object was reached through, set by the bridge: reachable while it is. */
  @SuppressWarnings("unused")
  private Object owner;

  /**
   * The constructor of the format classes (quor.elf.Binary, ...), which only the bridge calls, over
   * the native handle {@code impl}: the classes are not for extending outside this API.
   */
  protected Binary(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /** The address the image prefers to be loaded at (unsigned). */
  public native long getImageBase();

  /**
   * The virtual address of file offset {@code offset}; with a non-zero {@code slide},
   * rebased on it instead of the image base. Empty when no part of the image maps
   * the offset.
   */
  public native OptionalLong offsetToVirtualAddress(long offset, long slide);

  /**
   * Frees the native binary at once, with everything borrowed from it (its relocations, headers,
   * the images of a fat file). Later calls do nothing, and every method then answers its default.
   */
  public native void destroy();

  /** What a user reads of it, as {@code quor.elf.Binary[image base 0x400000]}. */
  @Override
  public String toString() {
    if (impl == 0) {
      return getClass().getName() + "[destroyed]";
    }
    return String.format("%s[image base 0x%x]", getClass().getName(), getImageBase());
  }

  @Override
  public void close() {
    destroy();
  }
}
