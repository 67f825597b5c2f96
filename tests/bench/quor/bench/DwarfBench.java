package quor.bench;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.PointerType;
import quor.dwarf.editor.Variable;

/**
 * The Java twin of quor_dwarf_bench: N functions (3 parameters and 2 stack variables
 * each) built through the bridge, then written: bin/quor-bench dwarf [N] [ELF FILE].
 * Prints, in this order:
 * <ul>
 *   <li>the JNI calls per second of the first build, and the resident memory it added
 *       per function;
 *   <li>the MB/s of the first write of the process beside the disk floor for the same
 *       bytes (1 MiB positioned writes to a new file and one fsync, in the same folder),
 *       then two later writes of the same model, labelled as such;
 *   <li>what the model's lock costs a thread that has the model to itself: builds of
 *       models with the lock and without it (made so for the benchmark) take turns,
 *       and the best rate of each is set beside the other.
 * </ul>
 */
final class DwarfBench {
  /** Natives called per function: see build(). */
  static final int CALLS_PER_FUNCTION = 19;
  /** Builds with and without the lock: this many of each, taking turns. */
  private static final int LOCK_ROUNDS = 3;
  /** Functions a build of the lock's rounds makes at most. */
  private static final long LOCK_ROUND_FUNCTIONS = 1_000_000;

  private DwarfBench() {}

  static void build(CompilationUnit unit, long count) {
    BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
    PointerType intPointer = intType.getPointerTo();
    for (long i = 0; i < count; i++) {
      long low = 0x100000 + i * 0x40;
      Function function = unit.createFunction("function_" + i); // 1
      function.setLowHigh(low, low + 0x30).setExternal().setReturnType(intType); // 3
      function.addParameter("a", intType).destroy(); // 2 each
      function.addParameter("b", intPointer).destroy();
      function.addParameter("c", intType).destroy();
      Variable x = function.createStackVariable("x"); // 4 each, with its destroy
      x.setStackOffset(-8).setType(intType);
      x.destroy();
      Variable y = function.createStackVariable("y");
      y.setStackOffset(-16).setType(intPointer);
      y.destroy();
      function.destroy(); // 1
    }
    intPointer.destroy();
    intType.destroy();
  }

  /** Seconds to build `count` functions in one new unit of `editor`. */
  private static double timedBuild(Editor editor, long count) {
    long start = System.nanoTime();
    try (CompilationUnit unit = editor.createCompilationUnit()) {
      build(unit, count);
    }
    return (System.nanoTime() - start) / 1e9;
  }

  private static double callsPerSecond(long count, double seconds) {
    return count * CALLS_PER_FUNCTION / seconds;
  }

  /** A line of /proc/self/status ("VmRSS", "VmHWM") in bytes. */
  private static long status(String field) throws IOException {
    for (String line : Files.readAllLines(Path.of("/proc/self/status"))) {
      if (line.startsWith(field + ":")) {
        return Long.parseLong(line.replaceAll("[^0-9]", "")) * 1024;
      }
    }
    throw new IOException("no " + field + " in /proc/self/status");
  }

  /** Seconds to write `size` bytes to a new file `path` in 1 MiB writes and fsync it. */
  private static double diskFloor(long size, Path path) throws IOException {
    ByteBuffer block = ByteBuffer.allocateDirect(1 << 20);
    while (block.hasRemaining()) {
      block.put((byte) 0x5a);
    }
    long start = System.nanoTime();
    try (FileChannel channel = FileChannel.open(path, StandardOpenOption.CREATE_NEW,
             StandardOpenOption.WRITE)) {
      for (long at = 0; at < size; at += block.capacity()) {
        block.clear().limit((int) Math.min(block.capacity(), size - at));
        while (block.hasRemaining()) {
          channel.write(block, at + block.position());
        }
      }
      channel.force(true);
    }
    double seconds = (System.nanoTime() - start) / 1e9;
    Files.delete(path);
    return seconds;
  }

  /** Writes `editor` to a new `out` and prints its MB/s beside the disk floor's. */
  private static void timedWrite(Editor editor, Path out, String label) throws IOException {
    Files.deleteIfExists(out); // a new file, as the floor's: no old one to free
    long start = System.nanoTime();
    editor.write(out.toString());
    double written = (System.nanoTime() - start) / 1e9;
    long size = Files.size(out);
    double floor = diskFloor(size, out.resolveSibling("floor"));
    double mb = size / 1e6;
    System.out.printf("%s: %.1f MB in %.3f s = %.0f MB/s; disk floor %.0f MB/s: %.2fx the floor%n",
        label, mb, written, mb / written, mb / floor, floor / written);
  }

  static void run(long count, String elf) throws IOException {
    Path folder = Files.createTempDirectory("quor-dwarf-bench-");
    Path out = folder.resolve("out.dwarf");
    try (quor.elf.Binary binary = quor.elf.Binary.parse(elf)) {
      try (Editor editor = Editor.forBinary(binary)) {
        if (editor == null) {
          System.err.println(elf + ": no DWARF editor for it");
          System.exit(1);
        }
        long resident = status("VmRSS");
        double built = timedBuild(editor, count);
        long added = status("VmHWM") - resident;
        System.out.printf("%d functions built through Java in %.3f s: %.1f M JNI calls/s "
                + "(%d calls a function); peak resident memory +%.0f MiB, %.0f bytes a "
                + "function%n",
            count, built, callsPerSecond(count, built) / 1e6, CALLS_PER_FUNCTION,
            added / 1048576.0, (double) added / count);
        timedWrite(editor, out, "first write of the process");
        timedWrite(editor, out, "later write 2 (memory of the first reused)");
        timedWrite(editor, out, "later write 3");
      }
      Files.deleteIfExists(out);
      lockCost(binary, Math.min(count, LOCK_ROUND_FUNCTIONS));
    } finally {
      Files.deleteIfExists(out);
      Files.deleteIfExists(folder);
    }
  }

  /** Builds `count` functions with and without the model's lock, taking turns. */
  private static void lockCost(quor.elf.Binary binary, long count) {
    double with = Double.MAX_VALUE;
    double without = Double.MAX_VALUE;
    for (int round = 0; round < 2 * LOCK_ROUNDS; round++) {
      boolean locked = round % 2 == 1;
      DwarfLock.serialiseNewModels(locked);
      try (Editor editor = Editor.forBinary(binary)) {
        DwarfLock.serialiseNewModels(true);
        double seconds = timedBuild(editor, count);
        if (locked) {
          with = Math.min(with, seconds);
        } else {
          without = Math.min(without, seconds);
        }
      }
    }
    System.out.printf("the model's lock, uncontended (best of %d builds of %d functions each): "
            + "%.2f M JNI calls/s with it, %.2f M without: it costs %.1f%% of the rate%n",
        LOCK_ROUNDS, count, callsPerSecond(count, with) / 1e6,
        callsPerSecond(count, without) / 1e6, 100 * (1 - without / with));
  }
}
