package quor.cli;

/** An input that cannot be read or is no supported format: exit status 1. */
final class InputError extends Exception {
  private static final long serialVersionUID = 1L;
  private final String reason;

  InputError(String file, String reason) {
    super(file + ": " + reason);
    this.reason = reason;
  }

  /** The failure of the bridge's {@code open} or {@code writeTo} of {@code file}. */
  static InputError of(String file, java.io.IOException e) {
    String message = String.valueOf(e.getMessage());
    String named = "'" + file + "': ";
    return new InputError(
        file, message.startsWith(named) ? message.substring(named.length()) : message);
  }

  /** What is wrong with the file, without its name. */
  String reason() { return reason; }
}
