package quor.internal;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Objects;

/**
 * The parses and the DWARF write that tell their caller why they failed: what
 * {@code quor.elf.Binary.open}, {@code quor.pe.Binary.open}, {@code quor.macho.Binary.open},
 * {@code quor.macho.FatBinary.open} and {@code quor.dwarf.Editor.writeTo} call. Each
 * native answers with the errors the library found (each naming the file) instead of
 * logging them; this class turns them into the caller's {@link IOException}.
 *
 * <p>Not API: only those methods use it.
 */
public final class Checked {
  static {
    quor.Loader.load();
  }

  private Checked() {}

  /** The result of a parse: {@code parsed} if it is a {@code type}, else the exception. */
  public static <T> T opened(Object parsed, Class<T> type, Path path, String format)
      throws IOException {
    if (type.isInstance(parsed)) {
      return type.cast(parsed);
    }
    String name = name(path);
    if (parsed instanceof String reason) {
      throw new IOException(namingFile(name, reason));
    }
    String empty = isEmptyFile(path) ? "an empty file, " : "";
    throw new IOException(namingFile(name, empty + "not " + format + " file"));
  }

  /** Nothing when {@code result} is {@code editor} (written), else the exception. */
  public static void written(Object result, quor.dwarf.Editor editor, Path path)
      throws IOException {
    if (result != editor || editor == null) {
      String reason =
          result instanceof String text ? text : "no DWARF written: the editor is destroyed";
      throw new IOException(namingFile(name(path), reason));
    }
  }

  /** The path as the natives take it: a file of the default file system. */
  public static String name(Path path) {
    return Objects.requireNonNull(path, "path").toFile().getPath();
  }

  /** {@code reason} as its first line names the file: the library's records do already. */
  private static String namingFile(String name, String reason) {
    String prefix = "'" + name + "': ";
    return reason.startsWith(prefix) ? reason : prefix + reason;
  }

  private static boolean isEmptyFile(Path path) {
    try {
      return Files.isRegularFile(path) && Files.size(path) == 0;
    } catch (IOException | SecurityException e) {
      return false;
    }
  }

  /** A {@code quor.elf.Binary}, the errors (a String), or null for another format. */
  public static native Object elf(String path);

  /** A {@code quor.pe.Binary}, the errors (a String), or null for another format. */
  public static native Object pe(String path);

  /** A {@code quor.macho.Binary}, the errors (a String), or null for another format. */
  public static native Object macho(String path);

  /** A {@code quor.macho.FatBinary}, the errors (a String), or null for another format. */
  public static native Object fat(String path);

  /**
   * {@code editor} once its DWARF is written to {@code path}; else why it was not (a
   * String), or null for a destroyed editor.
   */
  public static native Object write(quor.dwarf.Editor editor, String path);
}
