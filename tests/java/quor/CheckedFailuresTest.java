package quor;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import ghidra.util.Msg;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.MethodSource;
import quor.testing.Accounts;
import quor.testing.CheckedCall;
import quor.testing.ChildJvm;
import quor.testing.Files;
import quor.testing.NativeHeap;
import quor.testing.Records;

/**
 * The checked forms of the API (Binary.open, FatBinary.open, Editor.writeTo): each
 * failure is an IOException whose message names the file and gives the library's
 * reason, reported once (not logged as well), leaving nothing behind. Permissions do
 * not stop root: as root, the cases about them run in a JVM of another user.
 */
class CheckedFailuresTest {
  /** How a case makes its path, in its own folder. */
  interface Setup {
    Path make(Path folder) throws IOException;
  }

  record Case(String name, String call, Setup setup, String reason) {
    @Override
    public String toString() {
      return call + ": " + name;
    }
  }

  static final List<String> OPENS = List.of("open-elf", "open-pe", "open-macho", "open-fat");

  static String format(String call) {
    return switch (call) {
      case "open-elf" -> "an ELF";
      case "open-pe" -> "a PE";
      default -> "a Mach-O";
    };
  }

  static String parser(String call) {
    return switch (call) {
      case "open-elf" -> "ELF";
      case "open-pe" -> "PE";
      default -> "Mach-O";
    };
  }

  static Stream<Case> cases() {
    Stream<Case> opens = OPENS.stream().flatMap(call -> Stream.of(
        new Case("a missing file", call, folder -> folder.resolve("missing"),
            parser(call) + ": cannot open the file: no such file"),
        new Case("a directory", call, folder -> folder,
            parser(call) + ": cannot open the file: a folder, not a regular file"),
        new Case("an empty file", call, folder -> write(folder.resolve("empty"), new byte[0]),
            "an empty file, not " + format(call) + " file"),
        new Case("another format", call,
            folder -> write(folder.resolve("text"), "not a binary\n".getBytes(StandardCharsets.UTF_8)),
            "not " + format(call) + " file"),
        new Case("a truncated table", call, folder -> truncated(call, folder),
            truncatedTable(call))));
    Stream<Case> writes = Stream.of(
        new Case("a folder that does not exist", "write", folder -> folder.resolve("no/out.dwarf"),
            "No such file or directory"),
        new Case("a directory", "write", folder -> java.nio.file.Files.createDirectory(
            folder.resolve("out.dwarf")), "not a regular file"));
    return Stream.concat(opens, writes);
  }

  /** A file of the format of {@code call} whose first table the file cuts short. */
  static Path truncated(String call, Path folder) throws IOException {
    return switch (call) {
      case "open-elf" -> write(folder.resolve("cut.elf"), elfWithProgramHeadersCut());
      case "open-pe" -> write(folder.resolve("cut.exe"), peWithSectionTableCut());
      default -> write(folder.resolve("cut.fat"), fatWithArchitectureCut());
    };
  }

  static String truncatedTable(String call) {
    return switch (call) {
      case "open-elf" -> "ELF program header table at 0x40";
      case "open-pe" -> "PE: section table at 0x148 holds 0 of 3 sections";
      default -> "Mach-O: fat architecture 1 is cut off";
    };
  }

  /** An ELF64 header whose 4 program headers at 0x40 the file does not hold. */
  static byte[] elfWithProgramHeadersCut() {
    ByteBuffer b = ByteBuffer.allocate(64).order(ByteOrder.LITTLE_ENDIAN);
    b.put(new byte[] {0x7f, 'E', 'L', 'F', 2, 1, 1});
    b.putShort(16, (short) 2).putShort(18, (short) 0x3e).putInt(20, 1);
    b.putLong(32, 0x40).putShort(52, (short) 64).putShort(54, (short) 56).putShort(56, (short) 4);
    return b.array();
  }

  /** A PE32+ image of 3 sections whose section table (at 0x148) the file cuts off. */
  static byte[] peWithSectionTableCut() {
    ByteBuffer b = ByteBuffer.allocate(0x148 + 10).order(ByteOrder.LITTLE_ENDIAN);
    b.put(0, (byte) 'M').put(1, (byte) 'Z').putInt(0x3c, 0x40);
    b.putInt(0x40, 0x4550); // "PE\0\0"
    b.putShort(0x44, (short) 0x8664).putShort(0x46, (short) 3).putShort(0x54, (short) 0xf0);
    b.putShort(0x58, (short) 0x20b).putInt(0x58 + 108, 16); // PE32+, 16 data directories
    return b.array();
  }

  /** A fat Mach-O header of 2 architectures that holds only the first one's record. */
  static byte[] fatWithArchitectureCut() {
    ByteBuffer b = ByteBuffer.allocate(8 + 20 + 4).order(ByteOrder.BIG_ENDIAN);
    b.putInt(0xcafebabe).putInt(2);
    b.putInt(0x01000007).putInt(3).putInt(0x1000).putInt(0x1000).putInt(12);
    return b.array();
  }

  static Path write(Path path, byte[] bytes) throws IOException {
    java.nio.file.Files.write(path, bytes);
    return path;
  }

  static List<String> listing(Path folder) throws IOException {
    try (Stream<Path> walk = java.nio.file.Files.walk(folder)) {
      return walk.map(p -> folder.relativize(p).toString()).sorted().collect(Collectors.toList());
    }
  }

  @ParameterizedTest
  @MethodSource("cases")
  void aFailureIsOneIOExceptionNamingTheFileAndItsReason(Case c) throws Exception {
    Path folder = Files.work("checked").resolve(c.toString().replace(':', ' ').replace('/', ' '));
    java.nio.file.Files.createDirectories(folder);
    Path path = c.setup().make(folder);
    List<String> before = listing(folder);
    int mark = Msg.mark();
    IOException e = assertThrows(IOException.class, () -> CheckedCall.run(c.call(), path));
    String message = e.getMessage();
    assertTrue(message.startsWith("'" + path + "': "), message);
    assertTrue(message.contains(c.reason()), message);
    assertEquals(before, listing(folder), "the failed call left something behind");
    assertEquals(List.of(), Records.messages(Msg.sinceOnThisThread(mark), "error"),
        "the failure was logged as well as thrown");
  }

  @Test
  void aFileReadInFullOpensAndAWriteReplacesTheOldFile() throws Exception {
    try (quor.elf.Binary binary = quor.elf.Binary.open(Path.of(Files.systemElf()))) {
      assertTrue(binary.getImageBase() >= 0);
    }
    Path out = Files.work("checked").resolve("written.dwarf");
    write(out, new byte[] {1, 2, 3});
    CheckedCall.run("write", out);
    assertTrue(java.nio.file.Files.size(out) > 3);
  }

  @Test
  void aFailedWriteLeavesTheOldFileAsItWas() throws Exception {
    Path folder = Files.work("checked").resolve("old file stays");
    java.nio.file.Files.createDirectories(folder);
    Path out = write(folder.resolve("out.dwarf"), new byte[] {1, 2, 3});
    // The old file stays when the new one cannot take its place: a symlink loop as
    // the target's folder would, here a target whose folder is a file.
    Path blocked = folder.resolve("out.dwarf/inner.dwarf");
    IOException e = assertThrows(IOException.class, () -> CheckedCall.run("write", blocked));
    assertTrue(e.getMessage().startsWith("'" + blocked + "': "), e.getMessage());
    assertArrayEquals(new byte[] {1, 2, 3}, java.nio.file.Files.readAllBytes(out));
    assertEquals(List.of("", "out.dwarf"), listing(folder));
  }

  @Test
  void failedOpensAndWritesLeakNothing() throws Exception {
    Path folder = Files.work("checked").resolve("leaks");
    java.nio.file.Files.createDirectories(folder);
    List<Case> all = cases().collect(Collectors.toList());
    List<Path> paths = new java.util.ArrayList<>();
    for (Case c : all) {
      Path own = java.nio.file.Files.createDirectories(
          folder.resolve(c.toString().replace(':', ' ').replace('/', ' ')));
      paths.add(c.setup().make(own));
    }
    Runnable round = () -> {
      for (int i = 0; i < 100; i++) {
        for (int k = 0; k < all.size(); k++) {
          try {
            CheckedCall.run(all.get(k).call(), paths.get(k));
          } catch (IOException e) {
            // each fails, and must leave nothing of the bridge's behind
          }
        }
      }
    };
    // 100 of each case a round, the truncated files' partial parses among them: a
    // handle or a kept record of 64 bytes leaked by each would grow five rounds by
    // 700 KiB, more than the 512 KiB allowed.
    NativeHeap.assertRoundsDoNotGrow(round);
  }

  /** The cases that permissions decide, each as a user whom they stop. */
  static Stream<Case> permissionCases() {
    return Stream.concat(OPENS.stream().map(call -> new Case("an unreadable file", call,
                                                folder -> unreadable(folder), "not readable")),
        Stream.of(new Case("a read-only folder", "write", folder -> readOnly(folder),
            "Permission denied")));
  }

  static Path unreadable(Path folder) throws IOException {
    Path file = write(folder.resolve("secret"), elfWithProgramHeadersCut());
    java.nio.file.Files.setPosixFilePermissions(file, PosixFilePermissions.fromString("---------"));
    return file;
  }

  static Path readOnly(Path folder) throws IOException {
    Path sealed = java.nio.file.Files.createDirectories(folder.resolve("sealed"));
    write(sealed.resolve("out.dwarf"), new byte[] {1, 2, 3});
    java.nio.file.Files.setPosixFilePermissions(sealed, PosixFilePermissions.fromString("r-xr-xr-x"));
    return sealed.resolve("out.dwarf");
  }

  @ParameterizedTest
  @MethodSource("permissionCases")
  void aFileOrFolderThePermissionsCloseIsOneIOException(Case c) throws Exception {
    Path folder =
        Files.workOpenToAll("checked-permissions").resolve(c.toString().replace(':', ' '));
    java.nio.file.Files.createDirectories(folder);
    java.nio.file.Files.setPosixFilePermissions(folder, PosixFilePermissions.fromString("rwxr-xr-x"));
    Path path = c.setup().make(folder);
    List<String> before = listing(folder);
    String outcome = outcomeAsAnotherUser(c.call(), path);
    assertTrue(outcome.startsWith("IOException: '" + path + "': "), outcome);
    assertTrue(outcome.contains(c.reason()), outcome);
    assertEquals(before, listing(folder), "the failed call left something behind");
    if (c.call().equals("write")) {
      assertArrayEquals(new byte[] {1, 2, 3}, java.nio.file.Files.readAllBytes(path));
    }
  }

  /**
   * What CheckedCall prints for {@code call} on {@code path}: in this JVM when it runs as
   * a user the permissions bind, else (as root) in a JVM of an unused user id.
   */
  static String outcomeAsAnotherUser(String call, Path path) throws Exception {
    boolean root = Accounts.uidOf(java.nio.file.Files.createTempFile(Files.work("checked"), "me", ""))
        == 0;
    if (!root) {
      try {
        CheckedCall.run(call, path);
        return "ok";
      } catch (IOException e) {
        return "IOException: " + e.getMessage();
      }
    }
    Accounts.assumeSwitchable();
    int uid = Accounts.unused(1)[0];
    List<String> classpath = List.of(System.getProperty("quor.test.classpath").split(":"));
    Accounts.assumeReadableBy(uid, classpath);
    Accounts.assumeReadableBy(uid, List.of(System.getProperty("quor.jni.path")));
    List<String> command = new java.util.ArrayList<>(Accounts.as(uid, uid));
    command.addAll(ChildJvm.command(List.of(), CheckedCall.class, call, path.toString()));
    Path out = Files.work("checked").resolve("child-" + System.nanoTime() + ".txt");
    Process process = new ProcessBuilder(command).redirectErrorStream(true)
                          .redirectOutput(out.toFile())
                          .start();
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the JVM did not end");
    String output = java.nio.file.Files.readString(out);
    assertEquals(0, process.exitValue(), output);
    assertTrue(!output.contains("WARNING in native method"), output);
    List<String> lines = output.lines().filter(l -> !l.isBlank()).collect(Collectors.toList());
    return lines.get(lines.size() - 1);
  }
}
