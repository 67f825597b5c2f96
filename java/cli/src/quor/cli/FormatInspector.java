package quor.cli;

import quor.cli.report.Report;

/** Describes the files of one format through the bridge. */
interface FormatInspector {
  /** The format's name as users know it ("ELF"). */
  String name();

  /** Whether the file is of this format; false when it cannot be read. */
  boolean recognises(String path);

  /**
   * Adds what the bridge exposes of the file to {@code report}.
   *
   * @throws InputError when the bridge cannot parse the file
   */
  void describe(String path, boolean verbose, Report report) throws InputError;
}
