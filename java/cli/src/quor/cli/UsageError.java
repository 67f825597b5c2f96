package quor.cli;

/** Arguments the inspector does not understand: exit status 2. */
final class UsageError extends Exception {
  private static final long serialVersionUID = 1L;

  UsageError(String message) { super(message); }
}
