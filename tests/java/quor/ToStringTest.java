package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import quor.dwarf.editor.Function;
import quor.testing.Files;
import quor.testing.MachOFiles;
import quor.testing.PeFiles;

/** What toString shows of the objects: their getters' values, "destroyed" once they are. */
class ToStringTest {
  @Test
  void anElfBinaryAndItsRelocationsShowTheirAddresses() throws Exception {
    quor.elf.Binary binary = quor.elf.Binary.open(Path.of(Files.systemElf()));
    try (quor.elf.Binary.RelocationsIterator it = binary.getRelocations();
         quor.elf.Relocation relocation = it.next()) {
      assertEquals(String.format("quor.elf.Binary[image base 0x%x]", binary.getImageBase()),
          binary.toString());
      assertEquals(String.format("quor.elf.Relocation[address 0x%x, size %d bits]",
                       relocation.getAddress(), relocation.getSize()),
          relocation.toString());
    }
    binary.destroy();
    assertEquals("quor.elf.Binary[destroyed]", binary.toString());
  }

  @Test
  void aMachOHeaderShowsItsCpuAndFileType() throws Exception {
    try (quor.macho.Binary binary =
             quor.macho.Binary.open(Path.of(MachOFiles.require("x86_64.exe")));
         quor.macho.Header header = binary.getHeader()) {
      assertEquals(
          "quor.macho.Header[cpu X86_64, file type EXECUTE, cpu subtype 0x80000003]", header.toString());
    }
  }

  @Test
  void aLoadConfigurationShowsItsSize() throws Exception {
    String image = PeFiles.named("lc-").get(0);
    try (quor.pe.Binary binary = quor.pe.Binary.open(Path.of(PeFiles.require(image)));
         quor.pe.LoadConfiguration lc = binary.getLoadConfiguration().orElseThrow();
         quor.pe.DataDirectory dir = binary.getLoadConfigurationDir().orElseThrow()) {
      assertEquals("quor.pe.LoadConfiguration[size " + Integer.toUnsignedLong(lc.getSize()) + "]",
          lc.toString());
      assertTrue(dir.toString().startsWith(
                     String.format("quor.pe.DataDirectory[RVA 0x%x, size ", dir.getRVA())),
          dir.toString());
    }
  }

  @Test
  void aRangeShowsItsBounds() {
    assertEquals("[0x1000, 0x1040)", new Function.Range(0x1000, 0x1040).toString());
  }
}
