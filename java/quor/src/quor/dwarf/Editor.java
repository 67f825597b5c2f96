package quor.dwarf;

import java.io.IOException;
import java.nio.file.Path;
import quor.dwarf.editor.CompilationUnit;
import quor.generic.Binary;
import quor.internal.Checked;

/**
 * Builds DWARF debug information for one parsed binary and writes it to a file that
 * a debugger loads beside the binary. Made by {@link #forBinary}; {@link #destroy()}
 * releases the native editor. The units and everything made from them stay usable
 * and are still written whatever is destroyed first.
 *
 * <p><b>Threads.</b> An editor, its units and every object made from them may be
 * used from several threads at once: the changes of one editor's model are
 * serialised, each call made whole before the next, in the order the threads reach
 * it. A {@link #write} holds the model for its whole length, so it writes the model
 * as it was between two changes, and other threads' changes wait for it. The
 * editor, or any object of its model, may be destroyed by another thread while a
 * write runs: the write still finishes, with everything built. Any other call racing
 * a {@code destroy()} of the same object is outside this rule: destroy an object
 * once no other thread uses it. Editors never wait for each other.
 */
public final class Editor implements AutoCloseable {
  static {
    quor.Loader.load();
  }

  /** Address of the native handle; 0 once destroyed. */
  private long impl;

  private Editor(long impl) {
    this.impl = impl;
    quor.internal.Cleanup.track(this, impl);
  }

  /**
   * An editor for {@code binary}; null when its architecture has no debug-file form
   * (x86, x86-64, Arm and AArch64 have), or for a null or destroyed binary.
   */
  public static native Editor forBinary(Binary binary);

  /** A new compilation unit; null once destroyed. */
  public native CompilationUnit createCompilationUnit();

  /**
   * Writes the DWARF built so far to {@code path}, replacing the file atomically.
   * Logs "DWARF written to {path}" once written, QUOR's error otherwise. A path that
   * is not a regular file (a device, a FIFO, a folder) is refused and left alone; a
   * symlink is followed, but not one in a sticky folder anyone may write to (such as
   * {@code /tmp}) that is neither the caller's nor the folder owner's, at any place on
   * the path: that write is refused, as the kernel's {@code protected_symlinks} rule
   * refuses it. A path holding U+0000 or an unpaired surrogate writes nothing.
   */
  public native void write(String path);

  /**
   * The binary's GNU build ID (the {@code NT_GNU_BUILD_ID} note, 20 bytes from most
   * linkers, which {@code strip} keeps): {@link #write} copies it into the DWARF
   * file, so that gdb takes the file as the binary's own debug file from
   * {@code DEBUG-DIR/.build-id/NN/REST.debug} (NN the first byte in hex, REST the
   * others) and lldb's {@code target symbols add} matches it to the binary. Empty
   * when the binary has none (or is not an ELF file); null once destroyed.
   */
  public byte[] getBuildId() {
    return BuildIdNatives.buildId(this);
  }

  /**
   * Writes the DWARF built so far to {@code path} as {@link #write} does, or says why it
   * cannot. The file is replaced only once it is whole: when this throws, the old file
   * (if any) is as it was and nothing else is left in its folder.
   *
   * @param path the file to write, of the default file system
   * @throws IOException when the file cannot be written: its folder is missing or not
   *     writable, the path names a folder or another file that is not a regular one, the
   *     disk is full, or the editor is destroyed (the message names the file)
   */
  public void writeTo(Path path) throws IOException {
    Checked.written(Checked.write(this, Checked.name(path)), this, path);
  }

  /**
   * Frees the native editor at once. What was made through it stays usable and is still written by
   * an editor that lives; later calls do nothing.
   */
  public native void destroy();

  @Override
  public void close() {
    destroy();
  }
}
