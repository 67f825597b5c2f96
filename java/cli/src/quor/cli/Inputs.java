package quor.cli;

import java.nio.file.Files;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.nio.file.Paths;

/** Checks that an input can be read before a parser sees it, naming what is wrong. */
final class Inputs {
  private Inputs() {}

  static void checkReadable(String file) throws InputError {
    Path path;
    try {
      path = Paths.get(file);
    } catch (InvalidPathException e) {
      throw new InputError(file, "invalid path (" + e.getReason() + ")");
    }
    if (!Files.exists(path)) {
      throw new InputError(file, "no such file");
    }
    if (Files.isDirectory(path)) {
      throw new InputError(file, "is a directory");
    }
    // A pipe or device could block or never end; the formats are files.
    if (!Files.isRegularFile(path)) {
      throw new InputError(file, "not a regular file");
    }
    if (!Files.isReadable(path)) {
      throw new InputError(file, "permission denied");
    }
  }
}
