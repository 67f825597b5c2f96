package quor.testing;

import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.io.Reader;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Properties;

/**
 * The PE images of QUOR's own parser tests (crafted load configurations, hybrid images,
 * an ARM64 function table of every entry form, and the mingw-w64 and clang + lld-link
 * images where the toolchains are there), made once per JVM by the same builders
 * (quor_pe_fixtures) into a folder of this JVM's own, with what each holds.
 */
public final class PeFiles {
  private PeFiles() {}

  private static Properties expected;

  /** The path of image {@code name}; skips the test when the toolchain cannot make it. */
  public static String require(String name) {
    String path = expected().getProperty(name + ".path");
    assumeTrue(path != null, "the toolchain cannot make " + name);
    return path;
  }

  /** The names of the images whose name starts with {@code prefix}. */
  public static List<String> named(String prefix) {
    List<String> names = new ArrayList<>();
    for (String key : expected().stringPropertyNames()) {
      if (key.startsWith(prefix) && key.endsWith(".path")) {
        names.add(key.substring(0, key.length() - ".path".length()));
      }
    }
    names.sort(null);
    return names;
  }

  /** Every key the manifest holds of image {@code name} but its path, sorted. */
  public static List<String> keys(String name) {
    List<String> keys = new ArrayList<>();
    String prefix = name + ".";
    for (String key : expected().stringPropertyNames()) {
      if (key.startsWith(prefix) && !key.equals(prefix + "path")) {
        keys.add(key.substring(prefix.length()));
      }
    }
    keys.sort(null);
    return keys;
  }

  /** What the image's key {@code key} says; the test fails without it. */
  public static String get(String image, String key) {
    String value = expected().getProperty(image + "." + key);
    assertNotNull(value, "no " + key + " for " + image);
    return value;
  }

  /** Like get, or null when the image has no such key. */
  public static String find(String image, String key) {
    return expected().getProperty(image + "." + key);
  }

  /** An unsigned number the manifest holds, as the 64 bits of a long. */
  public static long number(String image, String key) {
    return Long.parseUnsignedLong(get(image, key));
  }

  private static synchronized Properties expected() {
    if (expected == null) {
      try {
        Path dir = Files.work("pe");
        MachOFiles.run(List.of(System.getProperty("quor.test.pe.fixtures"), dir.toString()));
        Properties p = new Properties();
        try (Reader r = java.nio.file.Files.newBufferedReader(
                 dir.resolve("expected.properties"), StandardCharsets.UTF_8)) {
          p.load(r);
        }
        expected = p;
      } catch (IOException e) {
        throw new UncheckedIOException(e);
      }
    }
    return expected;
  }
}
