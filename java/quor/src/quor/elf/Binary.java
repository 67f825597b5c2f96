package quor.elf;

import java.io.IOException;
import java.nio.file.Path;
import quor.internal.Checked;

/** A parsed ELF file. */
public final class Binary extends quor.generic.Binary {
  static {
    quor.Loader.load();
  }

  private Binary(long impl) {
    super(impl);
  }

  /** Parses the ELF file at {@code path}; null when it is not one or is malformed. */
  public static native Binary parse(String path);

  /**
   * Parses the ELF file at {@code path}, or says why it cannot: unlike {@link #parse},
   * it never returns null, and a file read only in part is an error too.
   *
   * @param path the file, of the default file system
   * @return the parsed file, to destroy (or close) when done
   * @throws IOException when the file is missing, a folder, not readable, empty, not
   *     an ELF file, or truncated or malformed (the message names the file, and the
   *     table the library could not read)
   */
  public static Binary open(Path path) throws IOException {
    return Checked.opened(Checked.elf(Checked.name(path)), Binary.class, path, "an ELF");
  }

  /** A new iterator over every relocation of the file, in file order. */
  public native RelocationsIterator getRelocations();

  /**
   * The relocations for a for-each loop: each loop walks a new
   * {@link #getRelocations()} iterator. What the loop does not close, the cleaner
   * thread frees once it is unreachable.
   */
  public Iterable<Relocation> relocations() {
    return this::getRelocations;
  }

  @Override
  public native void destroy();

  /**
   * Walks the relocations of a binary, which it keeps alive. Releasing is as for
   * {@link quor.generic.Binary}: idempotent, also from several threads at once.
   */
  public static final class RelocationsIterator
      implements java.util.Iterator<Relocation>, AutoCloseable {
    private long impl;

    /** What holds the list walked, set by the bridge: reachable while the iterator is. */
    @SuppressWarnings("unused")
    private Object owner;

    private RelocationsIterator(long impl) {
      this.impl = impl;
      quor.internal.Cleanup.track(this, impl);
    }

    @Override
    public native boolean hasNext();

    /** The next relocation, a new object to destroy on its own; null past the end. */
    @Override
    public native Relocation next();

    /** Frees the iterator's position at once; later calls do nothing. */
    public native void destroy();

    @Override
    public void close() {
      destroy();
    }
  }
}
