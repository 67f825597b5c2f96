package quor.bench;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.function.LongSupplier;

/**
 * Rough per-call costs of the bridge's hot paths (run without -Xcheck:jni, which
 * makes every JNI call far slower): bin/quor-bench [ELF-FILE [PE-FILE]]. Without a PE
 * file, the PE rows use a hybrid image that quor_pe_fixtures makes (with a whole load
 * configuration and an x64 function table). With {@code dwarf [N] [ELF FILE]}, the
 * DWARF editor's benchmark instead (see DwarfBench).
 */
public final class Bench {
  private Bench() {}

  private static long sink;

  private static void measure(String name, LongSupplier call) {
    for (int i = 0; i < 200_000; i++) {
      sink += call.getAsLong(); // warm up: let the JIT compile the caller
    }
    long best = Long.MAX_VALUE;
    final int n = 1_000_000;
    for (int round = 0; round < 5; round++) {
      long start = System.nanoTime();
      for (int i = 0; i < n; i++) {
        sink += call.getAsLong();
      }
      best = Math.min(best, System.nanoTime() - start);
    }
    System.out.printf("%-45s %8.1f ns/call%n", name, (double) best / n);
  }

  public static void main(String[] args) throws java.io.IOException {
    if (args.length > 0 && args[0].equals("dwarf")) {
      DwarfBench.run(args.length > 1 ? Long.parseLong(args[1]) : 100_000,
          args.length > 2 ? args[2] : "/bin/ls");
      return;
    }
    String path = args.length > 0 ? args[0] : "/bin/ls";
    quor.elf.Binary binary = quor.elf.Binary.parse(path);
    if (binary == null) {
      System.err.println(path + ": not an ELF file");
      System.exit(1);
    }
    quor.elf.Binary.RelocationsIterator it = binary.getRelocations();
    quor.elf.Relocation relocation = it.next();
    it.destroy();

    measure("Utils.isExtended (no handle)", () -> quor.Utils.isExtended() ? 1 : 0);
    measure("Binary.getImageBase", binary::getImageBase);
    measure("Relocation.getAddress", relocation::getAddress);
    measure("Relocation.getSize", relocation::getSize);
    measure("Binary.offsetToVirtualAddress (mapped)",
        () -> binary.offsetToVirtualAddress(0, 0).getAsLong());
    measure("Binary.offsetToVirtualAddress (unmapped)",
        () -> binary.offsetToVirtualAddress(-1, 0).isPresent() ? 1 : 0);
    measure("getRelocations + next + 2 destroy", () -> {
      quor.elf.Binary.RelocationsIterator i = binary.getRelocations();
      quor.elf.Relocation r = i.next();
      long a = r.getAddress();
      r.destroy();
      i.destroy();
      return a;
    });
    relocation.destroy();
    binary.destroy();
    machO();
    measurePe(args.length > 1 ? args[1] : fixturePe());
    System.out.println("(checksum " + sink + ")");
  }

  /** A 64-bit arm64 executable of a header and no load commands: all a header needs. */
  private static String smallMachO() throws IOException {
    ByteBuffer header = ByteBuffer.allocate(32).order(ByteOrder.LITTLE_ENDIAN);
    header.putInt(0xfeedfacf).putInt(0x0100000c).putInt(0).putInt(2);
    Path file = Files.createTempFile("quor-bench", ".macho");
    file.toFile().deleteOnExit();
    Files.write(file, header.array());
    return file.toString();
  }

  /** The header enums come back by name (valueOf), the subtype as a plain int. */
  private static void machO() {
    quor.macho.FatBinary fat;
    try {
      fat = quor.macho.FatBinary.parse(smallMachO());
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
    quor.macho.FatBinary.Iterator it = fat.iterator();
    quor.macho.Binary image = it.next();
    it.destroy();
    quor.macho.Header header = image.getHeader();
    measure("Header.getCpuSubType", header::getCpuSubType);
    measure("Header.getCpuType (by name)", () -> header.getCpuType().ordinal());
    measure("FatBinary.iterator + next + 2 destroy", () -> {
      quor.macho.FatBinary.Iterator i = fat.iterator();
      quor.macho.Binary b = i.next();
      long base = b.getImageBase();
      b.destroy();
      i.destroy();
      return base;
    });
    header.destroy();
    image.destroy();
    fat.destroy();
  }

  private static void measurePe(String path) {
    quor.pe.Binary binary = path == null ? null : quor.pe.Binary.parse(path);
    if (binary == null) {
      System.err.println("no PE image: PE rows skipped");
      return;
    }
    quor.pe.LoadConfiguration lc = binary.getLoadConfiguration().orElse(null);
    if (lc != null) {
      measure("LoadConfiguration.getSize", lc::getSize);
      measure("LoadConfiguration.getGuardCfFunctionTable (OptionalLong)",
          () -> lc.getGuardCfFunctionTable().orElse(0));
      lc.destroy();
    }
    measure("getExceptions + next + getRVA + 2 destroy", () -> {
      quor.pe.Binary.ExceptionsIterator i = binary.getExceptions();
      quor.pe.ExceptionInfo e = i.next();
      long rva = e == null ? 0 : e.getRVA();
      if (e != null) e.destroy();
      i.destroy();
      return rva;
    });
    try (quor.pe.Binary.ExceptionsIterator i = binary.getExceptions()) {
      quor.pe.ExceptionInfo first = i.next();
      measure("ExceptionInfo.getRVA", first::getRVA);
      first.destroy();
    }
    binary.destroy();
  }

  /** The hybrid image of quor_pe_fixtures, made in a folder removed afterwards; or null. */
  private static String fixturePe() {
    String tool = System.getProperty("quor.bench.pe.fixtures");
    if (tool == null) return null;
    try {
      java.nio.file.Path dir = java.nio.file.Files.createTempDirectory("quor-bench-");
      Runtime.getRuntime().addShutdownHook(new Thread(() -> {
        try (var walk = java.nio.file.Files.walk(dir)) {
          walk.sorted(java.util.Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
        } catch (java.io.IOException e) {
          // left in the temporary folder
        }
      }));
      Process p = new ProcessBuilder(tool, "--crafted", dir.toString()).inheritIO().start();
      return p.waitFor() == 0 ? dir.resolve("chpe-x64-header-arm64ec").toString() : null;
    } catch (java.io.IOException e) {
      return null;
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      return null;
    }
  }
}
