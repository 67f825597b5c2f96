package quor.testing;

import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/** What llvm-objdump and llvm-readobj read of a Mach-O file. */
public final class MachOOracle {
  private MachOOracle() {}

  /** The header fields of a thin file, the subtype with its capability byte. */
  public static final class Header {
    public final int cpuType;
    public final int cpuSubType;
    public final int fileType;

    public Header(int cpuType, int cpuSubType, int fileType) {
      this.cpuType = cpuType;
      this.cpuSubType = cpuSubType;
      this.fileType = fileType;
    }
  }

  private static int number(String text) {
    return (int) Long.decode(text).longValue();
  }

  /**
   * The values line of {@code llvm-objdump --macho --private-header --non-verbose}:
   * magic cputype cpusubtype caps filetype ncmds sizeofcmds flags.
   */
  public static Header header(String path) throws IOException {
    List<String> lines = MachOFiles.run(List.of(MachOFiles.program("quor.test.llvm-objdump"),
        "--macho", "--private-header", "--non-verbose", path));
    String[] values = lines.get(2).trim().split("\\s+");
    int subtype = number(values[2]) | number(values[3]) << 24;
    return new Header(number(values[1]), subtype, number(values[4]));
  }

  /** The cputype of each fat_arch entry, in fat-header order. */
  public static List<Integer> fatCpuTypes(String path) throws IOException {
    List<String> lines = MachOFiles.run(List.of(MachOFiles.program("quor.test.llvm-objdump"),
        "--macho", "--universal-headers", "--non-verbose", path));
    List<Integer> types = new ArrayList<>();
    for (String line : lines) {
      String[] words = line.trim().split("\\s+");
      if (words.length == 2 && words[0].equals("cputype")) {
        types.add(number(words[1]));
      }
    }
    return types;
  }

  /** One segment as {@code llvm-readobj --macho-segment} prints it. */
  public static final class Segment {
    public String name;
    public long vmaddr;
    public long fileoff;
    public long filesize;
  }

  public static List<Segment> segments(String path) throws IOException {
    List<String> lines = MachOFiles.run(
        List.of(MachOFiles.program("quor.test.llvm-readobj"), "--macho-segment", path));
    List<Segment> segments = new ArrayList<>();
    Map<String, String> fields = null;
    for (String line : lines) {
      String trimmed = line.trim();
      if (trimmed.equals("Segment {")) {
        fields = new HashMap<>();
      } else if (fields != null && trimmed.equals("}")) {
        Segment s = new Segment();
        s.name = fields.get("Name");
        s.vmaddr = Long.decode(fields.get("vmaddr"));
        s.fileoff = Long.decode(fields.get("fileoff"));
        s.filesize = Long.decode(fields.get("filesize"));
        segments.add(s);
        fields = null;
      } else if (fields != null && trimmed.contains(":")) {
        int colon = trimmed.indexOf(':'); // an object's one segment has an empty name
        fields.put(trimmed.substring(0, colon), trimmed.substring(colon + 1).trim());
      }
    }
    return segments;
  }
}
