package contractside;

import java.util.ArrayList;
import java.util.List;
import quor.elf.Binary;
import quor.elf.Relocation;

/** An ELF file: its format tests, image base, translations and relocations. */
final class Elf {
  private Elf() {}

  /** Every relocation as "address size", each destroyed once read, then the walk. */
  static List<String> relocations(Binary binary) {
    List<String> out = new ArrayList<>();
    Binary.RelocationsIterator it = binary.getRelocations();
    while (it.hasNext()) {
      Relocation r = it.next();
      out.add(Report.u64(r.getAddress()) + " " + Report.u32(r.getSize()));
      r.destroy();
      Report.destroyed("quor/generic/Relocation");
    }
    it.destroy();
    Report.destroyed("quor/elf/Binary$RelocationsIterator");
    return out;
  }

  static void drive(String name, String path, long[] offsets) {
    Formats.tests(name, path);
    Report.put(name + ".asPe", quor.pe.Binary.parse(path));
    Binary binary = Binary.parse(path);
    Formats.translations(name, binary, offsets);
    List<String> relocations = relocations(binary);
    Report.put(name + ".relocations", relocations.size());
    for (int i = 0; i < relocations.size(); i++) {
      Report.put(name + ".relocation." + i, relocations.get(i));
    }
    // A second walk is independent of the first and reads the same.
    Report.put(name + ".secondWalkAgrees", relocations(binary).equals(relocations));
    binary.destroy();
    Report.destroyed("quor/generic/Binary");
  }
}
