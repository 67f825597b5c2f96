package quor.cli;

import quor.cli.report.Report;

/** What every binary shows, whatever its format. */
final class GenericDescription {
  private GenericDescription() {}

  static void describe(quor.generic.Binary binary, Report report) {
    report.address("image base", binary.getImageBase());
    report.address("file offset 0 maps to", binary.offsetToVirtualAddress(0, 0));
  }
}
