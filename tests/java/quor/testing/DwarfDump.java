package quor.testing;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;

/**
 * llvm-dwarfdump as the oracle of the DWARF tests: runs it, and reads its
 * {@code --debug-info} output back into entries. Also runs the other programs of
 * those tests.
 */
public final class DwarfDump {
  private DwarfDump() {}

  /** One debugging information entry as llvm-dwarfdump prints it. */
  public static final class Die {
    public String tag;
    public String parent = ""; // the DW_AT_name of the enclosing entry, unquoted
    public int depth; // 0 for a unit, 1 for its children, ...
    final Map<String, String> attributes = new LinkedHashMap<>();

    public String name() {
      String quoted = attributes.getOrDefault("DW_AT_name", "");
      if (quoted.endsWith(")")) { // while it is read, the value still has its parenthesis
        quoted = quoted.substring(0, quoted.length() - 1);
      }
      return quoted.length() >= 2 ? quoted.substring(1, quoted.length() - 1) : "";
    }

    /** The attribute's text inside (...), or "<absent>". */
    public String value(String attribute) {
      return attributes.getOrDefault(attribute, "<absent>");
    }

    /** What DW_AT_type refers to, by the name llvm-dwarfdump resolves ("\"int *\""). */
    public String type() {
      String type = value("DW_AT_type");
      int quote = type.indexOf('"');
      return quote < 0 ? type : type.substring(quote);
    }
  }

  /** The program, or a skipped test when the machine lacks it. */
  public static String tool(String property) {
    String path = System.getProperty(property, "");
    assumeTrue(!path.isEmpty(), property + " is not set: the program is missing");
    return path;
  }

  /** No program the tests run may take longer than this. */
  public static final long TIMEOUT_SECONDS = 300;

  /**
   * A builder for {@code command} that sends both streams to `output`, with the
   * sanitizer runtime that a sanitized JVM preloads taken out of its environment
   * (gdb, for one, hangs with it).
   */
  public static ProcessBuilder builder(List<String> command, Path output) {
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    builder.redirectOutput(output.toFile());
    builder.environment().keySet().removeAll(
        List.of("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"));
    return builder;
  }

  /** Runs `command` (bounded by TIMEOUT_SECONDS); its status and what it printed. */
  public static Map.Entry<Integer, String> execute(List<String> command)
      throws IOException, InterruptedException {
    Path output = java.nio.file.Files.createTempFile(Files.work("programs"), "output-", ".txt");
    try {
      Process p = builder(command, output).start();
      if (!p.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS)) {
        p.destroyForcibly().waitFor();
        fail(String.join(" ", command) + ": still running after " + TIMEOUT_SECONDS + " s");
      }
      return Map.entry(p.exitValue(), java.nio.file.Files.readString(output));
    } finally {
      java.nio.file.Files.deleteIfExists(output);
    }
  }

  /** What the command printed on both streams, whatever its exit status. */
  public static String output(List<String> command) throws IOException, InterruptedException {
    return execute(command).getValue();
  }

  /** What the command printed (both streams); fails the test on a non-zero status. */
  public static String run(List<String> command) throws IOException, InterruptedException {
    Map.Entry<Integer, String> result = execute(command);
    assertEquals(0, result.getKey(), String.join(" ", command) + "\n" + result.getValue());
    return result.getValue();
  }

  public static void expectVerifies(Path file) throws IOException, InterruptedException {
    String text = run(List.of(tool("quor.test.llvm-dwarfdump"), "--verify", file.toString()));
    assertTrue(text.contains("No errors."), text);
  }

  private static final Pattern DIE = Pattern.compile("^0x[0-9a-f]+:( +)(DW_TAG_\\w+|NULL)");
  private static final Pattern ATTRIBUTE = Pattern.compile("^ +(DW_AT_\\w+)\\s+\\((.*)$");

  /** The entries of the file's .debug_info, in order. */
  public static List<Die> entries(Path file) throws IOException, InterruptedException {
    String text =
        run(List.of(tool("quor.test.llvm-dwarfdump"), "--debug-info", file.toString()));
    List<Die> dies = new ArrayList<>();
    List<String> names = new ArrayList<>(); // the name at each depth
    int depth = 0;
    String last = null; // the attribute read last, for values spread over lines
    for (String line : text.split("\n")) {
      Matcher die = DIE.matcher(line);
      Matcher attribute = ATTRIBUTE.matcher(line);
      Die current = dies.isEmpty() ? null : dies.get(dies.size() - 1);
      if (die.find()) {
        depth = (die.group(1).length() - 1) / 2;
        Die next = new Die();
        next.tag = die.group(2);
        next.depth = depth;
        while (names.size() > depth + 1) {
          names.remove(names.size() - 1);
        }
        while (names.size() < depth + 1) {
          names.add("");
        }
        next.parent = depth > 0 ? names.get(depth - 1) : "";
        dies.add(next);
        last = null;
      } else if (current != null && attribute.find()) {
        last = attribute.group(1);
        current.attributes.put(last, attribute.group(2));
        if (last.equals("DW_AT_name")) {
          names.set(depth, current.name());
        }
      } else if (current != null && last != null && !line.isBlank()) {
        current.attributes.merge(last, " " + line.trim(), String::concat);
      }
    }
    // Each value was read with the parenthesis that closes it.
    for (Die d : dies) {
      d.attributes.replaceAll((k, v) -> v.endsWith(")") ? v.substring(0, v.length() - 1) : v);
    }
    return dies;
  }

  /** The one entry with this tag and name (and enclosing entry, when given). */
  public static Die find(List<Die> dies, String tag, String name, String parent) {
    List<Die> found = dies.stream()
                          .filter(d -> d.tag.equals(tag) && d.name().equals(name)
                                  && (parent.isEmpty() || d.parent.equals(parent)))
                          .collect(Collectors.toList());
    assertEquals(1, found.size(), tag + " " + name + " in " + parent);
    assertNotNull(found.get(0));
    return found.get(0);
  }

  public static Die find(List<Die> dies, String tag, String name) {
    return find(dies, tag, name, "");
  }

  public static List<Die> all(List<Die> dies, String tag, String parent) {
    return dies.stream()
        .filter(d -> d.tag.equals(tag) && d.parent.equals(parent))
        .collect(Collectors.toList());
  }
}
