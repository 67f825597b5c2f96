package quor.cli;

import java.io.PrintStream;
import java.util.OptionalLong;

/** What the bridge exposes of one file. */
final class FileInfo {
  private FileInfo() {}

  /** Prints the file's report; false when the bridge could not read it. */
  static boolean print(String path, boolean verbose, PrintStream out, PrintStream err) {
    out.println(path + ":");
    if (quor.elf.Utils.isELF(path)) {
      return printElf(path, verbose, out, err);
    }
    if (quor.macho.Utils.isMachO(path)) {
      return printMachO(path, out, err);
    }
    out.println("  format: unknown");
    return false;
  }

  private static boolean printElf(String path, boolean verbose, PrintStream out,
      PrintStream err) {
    out.println("  format: ELF");
    try (quor.elf.Binary binary = quor.elf.Binary.parse(path)) {
      if (binary == null) {
        err.println(path + ": malformed ELF file");
        return false;
      }
      printBinary(binary, "  ", out);
      long count = 0;
      try (quor.elf.Binary.RelocationsIterator it = binary.getRelocations()) {
        while (it.hasNext()) {
          try (quor.elf.Relocation relocation = it.next()) {
            count++;
            if (verbose) {
              out.printf("    relocation 0x%x size %d%n", relocation.getAddress(),
                  relocation.getSize());
            }
          }
        }
      }
      out.println("  relocations: " + count);
      return true;
    } catch (RuntimeException e) {
      err.println(path + ": " + e);
      return false;
    }
  }

  /** Every image of a thin or fat file, in the order of the fat header. */
  private static boolean printMachO(String path, PrintStream out, PrintStream err) {
    boolean fat = quor.macho.Utils.isFat(path);
    out.println("  format: Mach-O" + (fat ? " (fat)" : ""));
    try (quor.macho.FatBinary binaries = quor.macho.FatBinary.parse(path)) {
      if (binaries == null) {
        err.println(path + ": malformed Mach-O file");
        return false;
      }
      int index = 0;
      try (quor.macho.FatBinary.Iterator it = binaries.iterator()) {
        while (it.hasNext()) {
          try (quor.macho.Binary binary = it.next();
              quor.macho.Header header = binary.getHeader()) {
            out.println("  binary " + index++ + ":");
            out.println("    cpu type: " + header.getCpuType());
            out.printf("    cpu subtype: 0x%x%n", header.getCpuSubType());
            out.println("    file type: " + header.getFileType());
            printBinary(binary, "    ", out);
          }
        }
      }
      return true;
    } catch (RuntimeException e) {
      err.println(path + ": " + e);
      return false;
    }
  }

  private static void printBinary(quor.generic.Binary binary, String indent, PrintStream out) {
    out.printf("%simage base: 0x%x%n", indent, binary.getImageBase());
    OptionalLong start = binary.offsetToVirtualAddress(0, 0);
    out.println(indent + "file offset 0 maps to: "
        + (start.isPresent() ? String.format("0x%x", start.getAsLong()) : "nothing"));
  }
}
