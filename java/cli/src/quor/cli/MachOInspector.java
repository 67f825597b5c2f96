package quor.cli;

import java.util.ArrayList;
import java.util.List;
import quor.cli.report.Report;

/**
 * Thin and fat Mach-O files: every image, in the order of the fat header, with its
 * header's CPU type, subtype and file type and the generic view.
 */
final class MachOInspector implements FormatInspector {
  @Override
  public String name() {
    return "Mach-O";
  }

  @Override
  public boolean recognises(String path) {
    return quor.macho.Utils.isMachO(path);
  }

  @Override
  public void describe(String path, boolean verbose, Report report) throws InputError {
    report.flag("fat", quor.macho.Utils.isFat(path));
    try (quor.macho.FatBinary fat = quor.macho.FatBinary.parse(path)) {
      if (fat == null) {
        throw new InputError(path, "malformed Mach-O file");
      }
      List<Report> images = new ArrayList<>();
      try (quor.macho.FatBinary.Iterator it = fat.iterator()) {
        while (it.hasNext()) {
          try (quor.macho.Binary binary = it.next();
               quor.macho.Header header = binary.getHeader()) {
            Report image = new Report()
                               .text("cpu type", String.valueOf(header.getCpuType()))
                               .text("cpu subtype", String.format("0x%x", header.getCpuSubType()))
                               .text("file type", String.valueOf(header.getFileType()));
            GenericDescription.describe(binary, image);
            images.add(image);
          }
        }
      }
      report.items("binaries", images);
    }
  }
}
