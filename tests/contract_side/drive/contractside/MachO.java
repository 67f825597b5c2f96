package contractside;

import quor.macho.Binary;
import quor.macho.FatBinary;
import quor.macho.Header;

/** Thin Mach-O files and fat files: headers, image bases, translations, slices. */
final class MachO {
  private MachO() {}

  static void header(String name, Binary binary) {
    Header header = binary.getHeader();
    Report.put(name + ".cpuType", header.getCpuType());
    Report.put(name + ".cpuSubType", Report.u32(header.getCpuSubType()));
    Report.put(name + ".fileType", header.getFileType());
    header.destroy();
    Report.destroyed("quor/macho/Header");
  }

  static void drive(String name, String path, long[] offsets) {
    Formats.tests(name, path);
    Binary binary = Binary.parse(path);
    Formats.translations(name, binary, offsets);
    header(name, binary);
    binary.destroy();
    Report.destroyed("quor/generic/Binary");
  }

  static void driveFat(String name, String path) {
    Formats.tests(name, path);
    FatBinary fat = FatBinary.parse(path);
    FatBinary.Iterator it = fat.iterator();
    int slices = 0;
    while (it.hasNext()) {
      Binary slice = it.next();
      String key = name + ".slice." + slices++;
      Report.put(key + ".imagebase", Report.u64(slice.getImageBase()));
      header(key, slice);
      slice.destroy();
      Report.destroyed("quor/generic/Binary");
    }
    Report.put(name + ".slices", slices);
    it.destroy();
    Report.destroyed("quor/macho/FatBinary$Iterator");
    fat.destroy();
    Report.destroyed("quor/macho/FatBinary");
  }
}
