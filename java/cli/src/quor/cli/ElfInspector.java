package quor.cli;

import java.util.ArrayList;
import java.util.List;
import quor.cli.report.Report;

/** ELF files: the generic view and the relocations (listed with -v). */
final class ElfInspector implements FormatInspector {
  @Override
  public String name() {
    return "ELF";
  }

  @Override
  public boolean recognises(String path) {
    return quor.elf.Utils.isELF(path);
  }

  @Override
  public void describe(String path, boolean verbose, Report report) throws InputError {
    try (quor.elf.Binary binary = quor.elf.Binary.parse(path)) {
      if (binary == null) {
        throw new InputError(path, "malformed ELF file");
      }
      GenericDescription.describe(binary, report);
      long count = 0;
      List<Report> listed = new ArrayList<>();
      try (quor.elf.Binary.RelocationsIterator it = binary.getRelocations()) {
        while (it.hasNext()) {
          try (quor.elf.Relocation relocation = it.next()) {
            count++;
            if (verbose) {
              listed.add(new Report()
                             .address("address", relocation.getAddress())
                             .number("size", relocation.getSize()));
            }
          }
        }
      }
      report.number("relocations", count);
      if (verbose) {
        report.items("relocation list", listed);
      }
    }
  }
}
