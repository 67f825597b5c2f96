package quor;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.List;
import java.util.function.Function;
import java.util.function.Predicate;
import java.util.function.Supplier;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import quor.testing.Files;
import quor.testing.MachOFiles;

/**
 * A path holding U+0000 names no file, for every native that takes a path: the NUL
 * must not cut the path back to the real file before it.
 */
class NulPathTest {
  /** A format: a file of it, its format test and its parser. */
  record Format(String name, Supplier<String> file, Predicate<String> test,
                Function<String, AutoCloseable> parse) {
    @Override
    public String toString() {
      return name;
    }
  }

  static final List<Format> FORMATS = List.of(
      new Format("ELF", Files::systemElf, quor.elf.Utils::isELF, quor.elf.Binary::parse),
      new Format("Mach-O", () -> MachOFiles.require("x86_64.exe"), quor.macho.Utils::isMachO,
          quor.macho.Binary::parse),
      new Format("fat Mach-O", () -> MachOFiles.require("arm64-x86_64.fat"),
          quor.macho.Utils::isFat, quor.macho.FatBinary::parse));

  static final List<String> SUFFIXES = List.of("\u0000.txt", "\u0000", "\u0000/../x");

  static Stream<Arguments> cases() {
    return FORMATS.stream().flatMap(f -> SUFFIXES.stream().map(s -> Arguments.of(f, s)));
  }

  @ParameterizedTest
  @MethodSource("cases")
  void aPathHoldingNulNamesNoFile(Format format, String nul) throws Exception {
    String file = format.file().get();
    assertTrue(format.test().test(file), file);
    try (AutoCloseable whole = format.parse().apply(file)) {
      assertTrue(whole != null, file);
    }
    for (String path : new String[] {file + nul, nul + file}) {
      assertFalse(format.test().test(path), path);
      assertNull(format.parse().apply(path), path);
    }
  }
}
