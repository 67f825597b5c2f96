package quor.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * The Mach-O files of QUOR's own parser tests (clang objects, ld64.lld images,
 * llvm-lipo fat files, and the ELF, PE and class files beside them), made once per
 * JVM by the same builders (quor_macho_fixtures) into a folder of this JVM's own,
 * and the llvm tools that read them back.
 */
public final class MachOFiles {
  private MachOFiles() {}

  private static Map<String, String> made;

  /** The path of fixture {@code name}; skips the test when the toolchain cannot make it. */
  public static String require(String name) {
    String path = made().get(name);
    assumeTrue(path != null, "the toolchain cannot make " + name);
    return path;
  }

  private static synchronized Map<String, String> made() {
    if (made == null) {
      made = make();
    }
    return made;
  }

  private static Map<String, String> make() {
    try {
      Path dir = Files.work("macho");
      String tool = System.getProperty("quor.test.macho.fixtures");
      List<String> names = run(List.of(tool, dir.toString()));
      Map<String, String> paths = new HashMap<>();
      for (String name : names) {
        paths.put(name, dir.resolve(name).toString());
      }
      return paths;
    } catch (IOException e) {
      throw new UncheckedIOException(e);
    }
  }

  /** The program named by system property {@code property}; skips the test without it. */
  public static String program(String property) {
    String path = System.getProperty(property, "");
    assumeTrue(new java.io.File(path).canExecute(), "no program for " + property);
    return path;
  }

  /** The lines {@code command} prints; fails unless it exits with 0 within five minutes. */
  public static List<String> run(List<String> command) throws IOException {
    ProcessBuilder builder = new ProcessBuilder(command).redirectError(ProcessBuilder.Redirect.INHERIT);
    // In a sanitizer build java has the ASan runtime preloaded (tests/sanitized-java); the
    // fixture maker carries its own and cannot start beside it.
    builder.environment().remove("LD_PRELOAD");
    Process p = builder.start();
    List<String> lines = new ArrayList<>();
    try (BufferedReader r = new BufferedReader(
        new InputStreamReader(p.getInputStream(), StandardCharsets.UTF_8))) {
      for (String line = r.readLine(); line != null; line = r.readLine()) {
        lines.add(line);
      }
    }
    try {
      if (!p.waitFor(5, TimeUnit.MINUTES)) {
        p.destroyForcibly();
        throw new IOException(command + " did not end");
      }
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new IOException(e);
    }
    assertEquals(0, p.exitValue(), command.toString());
    return lines;
  }
}
