package quor.cli;

/** Quoting of the command lines the inspector prints for a user to paste. */
final class Shell {
  private Shell() {}

  /** `word` as one argument of a POSIX shell: in single quotes unless it needs none. */
  static String quote(String word) {
    if (!word.isEmpty() && word.matches("[A-Za-z0-9_./:=@%+,-]+")) {
      return word;
    }
    return "'" + word.replace("'", "'\\''") + "'";
  }

  /** A file name as one argument of a gdb command: in double quotes when it has blanks or quotes. */
  static String gdbQuote(String file) {
    if (!file.matches(".*[\\s\"'\\\\].*")) {
      return file;
    }
    return "\"" + file.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
  }
}
