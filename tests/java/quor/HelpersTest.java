package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.LinkedList;
import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import org.junit.jupiter.api.Test;
import quor.testing.Files;
import quor.testing.Probe.Pair;
import quor.testing.Probe;

/** The helpers for Java's standard classes, through test-only natives. */
class HelpersTest {
  @Test
  void optionalNumbersKeepTheirBitsAndAreNeverNull() {
    assertEquals(OptionalLong.of(0), Probe.optionalLong(true, 0));
    assertEquals(OptionalLong.of(-1), Probe.optionalLong(true, -1));
    assertEquals(OptionalLong.empty(), Probe.optionalLong(false, 7));
    assertEquals(OptionalInt.of(0x80000000), Probe.optionalInt(true, 0x80000000));
    assertEquals(OptionalInt.empty(), Probe.optionalInt(false, 7));
    // The cached empty value is the JDK's own singleton.
    assertTrue(Probe.optionalLong(false, 0) == OptionalLong.empty());
  }

  @Test
  void optionalObjectWrapsANewBorrowingObjectOrIsEmpty() {
    try (quor.elf.Binary binary = quor.elf.Binary.parse(Files.systemElf())) {
      Optional<quor.elf.Relocation> first = Probe.optionalRelocation(binary, 0);
      Optional<quor.elf.Relocation> again = Probe.optionalRelocation(binary, 0);
      assertTrue(first.isPresent());
      assertNotSame(first.get(), again.get());
      assertEquals(first.get().getAddress(), again.get().getAddress());
      first.get().destroy();
      assertEquals(first.get().getAddress(), 0); // destroyed: the default
      assertTrue(again.get().getAddress() != 0); // the other object still works
      again.get().destroy();
      assertEquals(Optional.empty(), Probe.optionalRelocation(binary, -1));
      assertEquals(Optional.empty(), Probe.optionalRelocation(binary, Integer.MAX_VALUE));
      assertEquals(Optional.empty(), Probe.optionalRelocation(null, 0));
    }
  }

  @Test
  void listsAreReadOnceInIndexOrderWhateverTheirImplementation() {
    List<Pair> pairs = new ArrayList<>(List.of(new Pair(0x100, 0x180), new Pair(0x200, 0x140)));
    assertArrayEquals(new long[] {0x100, 0x180, 0x200, 0x140}, Probe.readPairs(pairs));
    assertArrayEquals(new long[] {-1, 5}, Probe.readPairs(new LinkedList<>(List.of(new Pair(-1, 5)))));
    assertArrayEquals(new long[0], Probe.readPairs(List.of()));
    assertNull(Probe.readPairs(null));
    List<Pair> withNull = new ArrayList<>();
    withNull.add(null);
    assertNull(Probe.readPairs(withNull));
  }

  @Test
  void enumsAreReadByOrdinal() {
    assertEquals(0, Probe.ordinal(Probe.Color.RED));
    assertEquals(2, Probe.ordinal(Probe.Color.BLUE));
    assertEquals(-1, Probe.ordinal(null));
  }

  @Test
  void stringsCrossBothWaysAsUtf8() {
    // Supplementary characters must reach QUOR as UTF-8 (not the JVM's modified
    // UTF-8), or a path holding one could never be opened.
    assertFalse(quor.elf.Utils.isELF("/nonexistent/\ud83d\ude00"));
    assertFalse(quor.elf.Utils.isELF(null));
  }
}
