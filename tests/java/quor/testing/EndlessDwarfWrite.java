package quor.testing;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;

/**
 * Run in a JVM of its own by quor.DwarfWriteInterruptedTest: {@code EndlessDwarfWrite
 * FOLDER exit|wait}. Writes DWARF to FOLDER/out.dwarf again and again on a thread of
 * its own. With {@code exit} the JVM calls System.exit as soon as it sees a write in
 * progress (a file open in FOLDER that is not out.dwarf); with {@code wait} it writes
 * until it is killed. Exits 3 when no write was seen in time.
 */
public final class EndlessDwarfWrite {
  private EndlessDwarfWrite() {}

  /** Far beyond the first write on a loaded machine. */
  private static final long SEEN_TIMEOUT_SECONDS = 60;

  public static void main(String[] args) throws Exception {
    Path folder = Path.of(args[0]);
    quor.elf.Binary binary = quor.elf.Binary.parse("/bin/ls");
    Editor editor = Editor.forBinary(binary);
    try (CompilationUnit unit = editor.createCompilationUnit();
         BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED)) {
      for (int i = 0; i < 2000; i++) {
        try (Function f = unit.createFunction("function_" + i)) {
          f.setLowHigh(0x1000 + 0x40L * i, 0x1030 + 0x40L * i);
          f.addParameter("argument", intType).destroy();
        }
      }
    }
    String out = folder.resolve("out.dwarf").toString();
    Thread writer = new Thread(() -> {
      while (true) {
        editor.write(out);
      }
    }, "endless DWARF write");
    writer.setDaemon(true);
    writer.start();
    if (args[1].equals("wait")) {
      writer.join();
    }
    long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(SEEN_TIMEOUT_SECONDS);
    while (System.nanoTime() < deadline) {
      if (writeInProgress(ProcessHandle.current().pid(), folder)) {
        System.exit(0);
      }
      TimeUnit.MILLISECONDS.sleep(1);
    }
    System.exit(3);
  }

  /** Whether process `pid` has a file open in `folder` other than out.dwarf. */
  public static boolean writeInProgress(long pid, Path folder) throws IOException {
    Path fds = Path.of("/proc", Long.toString(pid), "fd");
    String prefix = folder.toRealPath().toString() + "/";
    String target = prefix + "out.dwarf";
    try (Stream<Path> open = Files.list(fds)) {
      return open.anyMatch(fd -> {
        try {
          String file = Files.readSymbolicLink(fd).toString();
          return file.startsWith(prefix) && !file.equals(target);
        } catch (IOException e) {
          return false; // closed meanwhile
        }
      });
    }
  }
}
