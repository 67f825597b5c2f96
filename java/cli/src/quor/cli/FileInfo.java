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
      printBinary(binary, out);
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

  private static void printBinary(quor.generic.Binary binary, PrintStream out) {
    out.printf("  image base: 0x%x%n", binary.getImageBase());
    OptionalLong start = binary.offsetToVirtualAddress(0, 0);
    out.println("  file offset 0 maps to: "
        + (start.isPresent() ? String.format("0x%x", start.getAsLong()) : "nothing"));
  }
}
