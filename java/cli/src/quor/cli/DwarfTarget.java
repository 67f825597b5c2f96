package quor.cli;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import quor.generic.Binary;
import quor.macho.FatBinary;
import quor.macho.Header;

/**
 * The image {@code quor dwarf} describes: an ELF or thin Mach-O file, or one slice of
 * a fat Mach-O file, which the fat binary owns and so lives while this does.
 */
final class DwarfTarget implements AutoCloseable {
  private final FatBinary fat;
  private final Binary binary;
  private final String slice;

  private DwarfTarget(FatBinary fat, Binary binary, String slice) {
    this.fat = fat;
    this.binary = binary;
    this.slice = slice;
  }

  Binary binary() { return binary; }

  /** Which slice of a fat file was taken ("arm64, 2 of 2"); null for a thin file. */
  String slice() { return slice; }

  /** The image of {@code path}; {@code arch} names the slice of a fat file, or is null. */
  static DwarfTarget open(String path, String arch) throws InputError {
    Path file = Path.of(path);
    try {
      if (quor.elf.Utils.isELF(path)) {
        return thin(path, arch, quor.elf.Binary.open(file));
      }
      if (!quor.macho.Utils.isMachO(path)) {
        throw new InputError(path, "not an ELF or Mach-O file");
      }
      if (!quor.macho.Utils.isFat(path)) {
        return thin(path, arch, quor.macho.Binary.open(file));
      }
      FatBinary fat = FatBinary.open(file);
      try {
        return slice(path, arch, fat);
      } catch (InputError | RuntimeException e) {
        fat.destroy();
        throw e;
      }
    } catch (IOException e) {
      throw InputError.of(path, e);
    }
  }

  private static DwarfTarget thin(String path, String arch, Binary binary) throws InputError {
    if (arch != null) {
      binary.destroy();
      throw new InputError(path, "--arch picks a slice of a fat Mach-O file; this one is not fat");
    }
    return new DwarfTarget(null, binary, null);
  }

  /** The slice named `arch`, else the first; the others are released at once. */
  private static DwarfTarget slice(String path, String arch, FatBinary fat) throws InputError {
    List<String> names = new ArrayList<>();
    quor.macho.Binary chosen = null;
    int index = 0;
    try (FatBinary.Iterator it = fat.iterator()) {
      while (it != null && it.hasNext()) {
        quor.macho.Binary image = it.next();
        if (image == null) {
          continue;
        }
        String name = archName(image);
        names.add(name);
        if (chosen == null && (arch == null || arch.equals(name))) {
          chosen = image;
          index = names.size();
        } else {
          image.destroy();
        }
      }
    }
    if (chosen == null) {
      throw new InputError(path,
          names.isEmpty() ? "malformed file"
                          : "no slice " + arch + " (the file holds " + String.join(", ", names) + ")");
    }
    return new DwarfTarget(fat, chosen, names.get(index - 1) + ", " + index + " of " + names.size());
  }

  /** The slice's CPU type as --arch names it: "x86_64", "arm64", "x86", ... */
  static String archName(quor.macho.Binary image) {
    try (Header header = image.getHeader()) {
      Header.CpuType type = header == null ? null : header.getCpuType();
      return type == null ? "unknown" : type.name().toLowerCase(Locale.ROOT);
    }
  }

  @Override
  public void close() {
    binary.destroy();
    if (fat != null) {
      fat.destroy();
    }
  }
}
