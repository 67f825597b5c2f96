package quor.testing;

import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/** What llvm-readobj-14 --file-headers says of a PE image. */
public final class PeOracle {
  private PeOracle() {}

  public static final class Directory {
    public final int rva;
    public final int size;

    public Directory(int rva, int size) {
      this.rva = rva;
      this.size = size;
    }
  }

  /** The value printed as "key: 0x..." (the first such line). */
  public static long number(String path, String key) throws Exception {
    Pattern line = Pattern.compile("^\\s*" + Pattern.quote(key) + ": 0x([0-9A-Fa-f]+)");
    for (String text : headers(path)) {
      Matcher m = line.matcher(text);
      if (m.find()) {
        return Long.parseUnsignedLong(m.group(1), 16);
      }
    }
    throw new AssertionError("llvm-readobj prints no " + key + " for " + path);
  }

  public static Directory loadConfigDirectory(String path) throws Exception {
    return new Directory(
        (int) number(path, "LoadConfigTableRVA"), (int) number(path, "LoadConfigTableSize"));
  }

  public static long imageBase(String path) throws Exception { return number(path, "ImageBase"); }

  private static List<String> headers(String path) throws Exception {
    return MachOFiles.run(
        List.of(MachOFiles.program("quor.test.llvm-readobj"), "--file-headers", path));
  }
}
