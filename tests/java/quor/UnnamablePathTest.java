package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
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
import quor.testing.PeFiles;

/**
 * A path holding U+0000 or an unpaired UTF-16 surrogate names no file, for every
 * native that takes a path. Read loosely, such a path names another file: the NUL
 * cuts it back to the file before it, a surrogate becomes U+FFFD. That file exists
 * in each case here, and the native must not reach it.
 */
class UnnamablePathTest {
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
      new Format("PE", () -> PeFiles.require("lc-top-bits-pe32plus"), quor.pe.Utils::isPE,
          quor.pe.Binary::parse),
      new Format("Mach-O", () -> MachOFiles.require("x86_64.exe"), quor.macho.Utils::isMachO,
          quor.macho.Binary::parse),
      new Format("fat Mach-O", () -> MachOFiles.require("arm64-x86_64.fat"),
          quor.macho.Utils::isFat, quor.macho.FatBinary::parse));

  /**
   * A path that names no file ({@code FOLDER} stands for a folder of the test's own) and
   * the name in that folder of the file it names when read loosely.
   */
  record Case(String name, String path, String loose) {
    String in(Path folder) { return path.replace("FOLDER", folder.toString()); }

    @Override
    public String toString() {
      return name;
    }
  }

  static final List<Case> CASES = List.of(new Case("NUL and a suffix", "FOLDER/x\u0000.txt", "x"),
      new Case("NUL at the end", "FOLDER/x\u0000", "x"),
      new Case("NUL and a way back", "FOLDER/x\u0000/../x", "x"),
      new Case("NUL first", "\u0000FOLDER/x", "x"),
      new Case("lone high surrogate", "FOLDER/x\uD800", "x\uFFFD"),
      new Case("lone low surrogate", "FOLDER/x\uDC00.txt", "x\uFFFD.txt"),
      new Case("surrogates in the wrong order", "FOLDER/x\uDC00\uD800", "x\uFFFD\uFFFD"),
      new Case("high surrogate then a letter", "FOLDER/\uD800x", "\uFFFDx"));

  static Stream<Arguments> formatsAndCases() {
    return FORMATS.stream().flatMap(f -> CASES.stream().map(c -> Arguments.of(f, c)));
  }

  @ParameterizedTest
  @MethodSource("formatsAndCases")
  void aPathThatNamesNoFileIsRefused(Format format, Case unnamable) throws Exception {
    String file = format.file().get();
    Path folder = freshFolder();
    String loose = folder + "/" + unnamable.loose();
    shell("ln -s \"$1\" \"$(printf \"$2\")\"", file, octal(loose));
    // The bridge reaches the file by its real name...
    assertTrue(format.test().test(loose), loose);
    try (AutoCloseable whole = format.parse().apply(loose)) {
      assertNotNull(whole, loose);
    }
    // ...and not by the path that names no file.
    String path = unnamable.in(folder);
    assertFalse(format.test().test(path), path);
    assertNull(format.parse().apply(path), path);
  }

  @ParameterizedTest
  @MethodSource("cases")
  void aDwarfWriteToAPathThatNamesNoFileWritesNothing(Case unnamable) throws Exception {
    Path folder = freshFolder();
    String loose = folder + "/" + unnamable.loose();
    shell("printf 'not an ELF file' > \"$(printf \"$1\")\"", octal(loose));
    try (quor.dwarf.Editor editor = DwarfBridgeTest.editor()) {
      editor.createCompilationUnit().createFunction("f").setLowHigh(0x10, 0x20);
      editor.write(unnamable.in(folder));
      assertFalse(quor.elf.Utils.isELF(loose), "the file of the loose name was replaced");
      try (Stream<Path> listing = java.nio.file.Files.list(folder)) {
        assertEquals(1, listing.count(), "a file was written beside it");
      }
      // The same write to the real name does replace it.
      editor.write(loose);
      assertTrue(quor.elf.Utils.isELF(loose), loose);
    }
  }

  static Stream<Case> cases() { return CASES.stream(); }

  private static int folders;

  /** An empty folder of the test's own. */
  private static synchronized Path freshFolder() throws IOException {
    return Files.work("unnamable/" + folders++).toAbsolutePath();
  }

  /**
   * Every byte of the UTF-8 form of {@code text} as a printf octal escape: a name
   * holding U+FFFD is made in UTF-8 whatever the JVM's file-name encoding is.
   */
  private static String octal(String text) {
    StringBuilder escaped = new StringBuilder();
    for (byte b : text.getBytes(StandardCharsets.UTF_8)) {
      escaped.append(String.format("\\%03o", b & 0xFF));
    }
    return escaped.toString();
  }

  /** Runs {@code script} with sh, {@code args} as $1, $2, ...; it must succeed. */
  private static void shell(String script, String... args) throws Exception {
    List<String> command = new java.util.ArrayList<>(List.of("sh", "-c", script, "sh"));
    command.addAll(List.of(args));
    Process process = new ProcessBuilder(command).inheritIO().start();
    assertTrue(process.waitFor(30, java.util.concurrent.TimeUnit.SECONDS), "sh did not end");
    assertEquals(0, process.exitValue(), script);
  }
}
