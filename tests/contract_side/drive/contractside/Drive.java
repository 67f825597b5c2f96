package contractside;

import ghidra.util.Msg;
import java.util.Arrays;
import java.util.List;

/**
 * Drives the bridge through a Java side that has only what the bridge's contract
 * names: loads it by file name (system property quor.jni.path), then runs each task of
 * the command line and prints what it read (Report), every record that reached
 * ghidra.util.Msg, and how many of them came while the bridge loaded.
 *
 *   Drive elf NAME PATH OFFSETS | pe NAME PATH | macho NAME PATH OFFSETS | fat NAME PATH
 *         | dwarf NAME BINARY OUT | none NAME PATH ...
 *
 * OFFSETS: file offsets to translate, in hexadecimal, comma-separated ("-": none).
 * Status 1 when the bridge does not load.
 */
public final class Drive {
  private Drive() {}

  public static void main(String[] args) throws Exception {
    try {
      quor.Loader.load();
    } catch (UnsatisfiedLinkError e) {
      System.out.println("load.failed=" + e.getMessage());
      printRecords(Msg.records(), Msg.mark());
      System.exit(1);
    }
    int loadRecords = Msg.mark();
    Versions.drive();
    List<String> rest = Arrays.asList(args);
    while (!rest.isEmpty()) {
      rest = rest.subList(task(rest), rest.size());
    }
    Report.print();
    printRecords(Msg.records(), loadRecords);
  }

  /** Runs the task at the head of {@code words}; how many words it took. */
  static int task(List<String> words) {
    String kind = words.get(0);
    String name = words.get(1);
    String path = words.get(2);
    switch (kind) {
      case "elf": Elf.drive(name, path, offsets(words.get(3))); return 4;
      case "pe": Pe.drive(name, path); return 3;
      case "macho": MachO.drive(name, path, offsets(words.get(3))); return 4;
      case "fat": MachO.driveFat(name, path); return 3;
      case "dwarf": Dwarf.drive(name, path, words.get(3)); return 4;
      case "none": Formats.driveNone(name, path); return 3;
      default: throw new IllegalArgumentException("no task " + kind);
    }
  }

  static long[] offsets(String list) {
    if (list.equals("-")) {
      return new long[0];
    }
    return Arrays.stream(list.split(",")).mapToLong(o -> Long.parseUnsignedLong(o, 16)).toArray();
  }

  private static void printRecords(List<Msg.Record> records, int loadRecords) {
    System.out.println("load.records=" + loadRecords);
    for (int i = 0; i < records.size(); i++) {
      Msg.Record r = records.get(i);
      System.out.println("msg." + i + "=" + r.level + " " + r.originator + " " + r.message);
    }
  }
}
