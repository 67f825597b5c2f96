package quor.cli;

/** An input that cannot be read or is no supported format: exit status 1. */
final class InputError extends Exception {
  private static final long serialVersionUID = 1L;
  private final String reason;

  InputError(String file, String reason) {
    super(file + ": " + reason);
    this.reason = reason;
  }

  /** What is wrong with the file, without its name. */
  String reason() { return reason; }
}
