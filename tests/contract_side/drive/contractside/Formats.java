package contractside;

/** The four format tests, and every parser on a file none of them reads. */
final class Formats {
  private Formats() {}

  static void tests(String name, String path) {
    Report.put(name + ".isELF", quor.elf.Utils.isELF(path));
    Report.put(name + ".isPE", quor.pe.Utils.isPE(path));
    Report.put(name + ".isMachO", quor.macho.Utils.isMachO(path));
    Report.put(name + ".isFat", quor.macho.Utils.isFat(path));
  }

  static void driveNone(String name, String path) {
    tests(name, path);
    Report.put(name + ".elf", quor.elf.Binary.parse(path));
    Report.put(name + ".pe", quor.pe.Binary.parse(path));
    Report.put(name + ".macho", quor.macho.Binary.parse(path));
    Report.put(name + ".fat", quor.macho.FatBinary.parse(path));
  }

  /** offsetToVirtualAddress of each offset, keyed by the offset in hexadecimal. */
  static void translations(String name, quor.generic.Binary binary, long[] offsets) {
    Report.put(name + ".imagebase", Report.u64(binary.getImageBase()));
    for (long offset : offsets) {
      Report.put(name + ".va." + Long.toHexString(offset),
          Report.of(binary.offsetToVirtualAddress(offset, 0)));
    }
  }
}
