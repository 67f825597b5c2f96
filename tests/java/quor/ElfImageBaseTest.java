package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.OptionalLong;
import java.util.concurrent.TimeUnit;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;
import quor.elf.Binary;
import quor.testing.Files;

/**
 * The image base and offset translation through Java on an executable that is not
 * position independent (gcc -no-pie, made at test time), whose image base is not 0;
 * expected values from readelf -lW.
 */
class ElfImageBaseTest {
  /** A PT_LOAD row of readelf -lW. */
  record Load(long offset, long address, long fileSize) {}

  private static final Pattern LOAD = Pattern.compile(
      "^\\s*LOAD\\s+0x([0-9a-f]+)\\s+0x([0-9a-f]+)\\s+0x[0-9a-f]+\\s+0x([0-9a-f]+)");

  static List<String> run(String... command) throws IOException, InterruptedException {
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    List<String> lines = new ArrayList<>();
    try (BufferedReader r = new BufferedReader(new InputStreamReader(p.getInputStream()))) {
      for (String line = r.readLine(); line != null; line = r.readLine()) {
        lines.add(line);
      }
    }
    if (!p.waitFor(5, TimeUnit.MINUTES)) {
      p.destroyForcibly();
    }
    assertEquals(0, p.exitValue(), String.join(" ", command) + ":\n" + String.join("\n", lines));
    return lines;
  }

  static List<Load> loads(String path) throws Exception {
    List<Load> out = new ArrayList<>();
    for (String line : run("readelf", "-lW", path)) {
      Matcher m = LOAD.matcher(line);
      if (m.find()) {
        out.add(new Load(Long.parseUnsignedLong(m.group(1), 16),
            Long.parseUnsignedLong(m.group(2), 16), Long.parseUnsignedLong(m.group(3), 16)));
      }
    }
    return out;
  }

  static String nonPieExecutable() throws Exception {
    Path dir = Files.work("non-pie");
    Path source = dir.resolve("main.c");
    java.nio.file.Files.writeString(source, "int main(void) { return 0; }\n");
    Path out = dir.resolve("main");
    run("gcc", "-no-pie", "-fno-pie", "-o", out.toString(), source.toString());
    return out.toString();
  }

  @Test
  void imageBaseAndTranslationsAgreeWithReadelf() throws Exception {
    String path = nonPieExecutable();
    List<Load> loads = loads(path);
    assertFalse(loads.isEmpty());
    long base = loads.stream().mapToLong(Load::address).min().getAsLong();
    assertNotEquals(0, base, "gcc -no-pie made an image based at 0");
    final long slide = 0x7f00_0000_0000L;
    try (Binary binary = Binary.parse(path)) {
      assertNotNull(binary);
      assertEquals(base, binary.getImageBase());
      for (Load load : loads) {
        for (long delta : new long[] {0, load.fileSize() / 2, load.fileSize() - 1}) {
          long offset = load.offset() + delta;
          long address = load.address() + delta;
          assertEquals(OptionalLong.of(address), binary.offsetToVirtualAddress(offset, 0),
              "offset " + Long.toHexString(offset));
          assertEquals(OptionalLong.of(address - base + slide),
              binary.offsetToVirtualAddress(offset, slide), "offset " + Long.toHexString(offset));
        }
      }
      long end = loads.stream().mapToLong(l -> l.offset() + l.fileSize()).max().getAsLong();
      assertEquals(OptionalLong.empty(), binary.offsetToVirtualAddress(end + 0x10_0000, 0));
    }
  }
}
