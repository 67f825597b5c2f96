package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.EnumType;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.PointerType;
import quor.dwarf.editor.StructType;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;
import quor.testing.DwarfDump;
import quor.testing.Files;
import quor.testing.Threads;

/**
 * One editor's objects changed by 8 threads at once: the model takes every change
 * whole (none lost, none twice, no corrupt heap), and what is written verifies.
 */
class DwarfThreadsTest {
  private static final int THREADS = 8;
  /** Changes of each kind each thread makes. */
  private static final int EACH = 400;

  /** The object the threads share. */
  enum Shared { UNIT, FUNCTION, EDITOR, TYPES }

  /** What the threads of one case share; each thread adds under names of its own. */
  private static final class Model implements AutoCloseable {
    final Binary binary = Binary.parse(Files.systemElf());
    final Editor editor = Editor.forBinary(binary);
    final CompilationUnit unit = editor.createCompilationUnit();
    final BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED);
    final Function function = unit.createFunction("shared").setLowHigh(0x1000, 0x2000);
    final StructType struct = unit.createStructure("shared_struct", StructType.Type.STRUCT);
    final EnumType enumType = unit.createEnum("shared_enum");

    /** Thread `t`'s share of the work on `shared`. */
    void change(Shared shared, int t) {
      for (int i = 0; i < EACH; i++) {
        String name = "t" + t + "_" + i;
        long low = 0x10000 + (t * EACH + i) * 0x40L;
        switch (shared) {
          case UNIT -> {
            Function f = unit.createFunction(name).setLowHigh(low, low + 0x30);
            f.addParameter("p", intType).destroy();
            f.createStackVariable("v").setStackOffset(-8).setType(intType).destroy();
            f.destroy();
            unit.createVariable("g_" + name).setAddr(low).setType(intType).destroy();
          }
          case FUNCTION -> {
            function.addParameter("p_" + name, intType).destroy();
            function.createStackVariable("v_" + name).setStackOffset(-8 - i).destroy();
            long block = 0x1000 + t * EACH + i; // blocks of their own, inside the function
            function.addLexicalBlock(block, block + 1).destroy();
            function.addLabel(0x1000 + i, "l_" + name).destroy();
          }
          case EDITOR -> {
            CompilationUnit own = editor.createCompilationUnit();
            own.createFunction(name).setLowHigh(low, low + 0x30).destroy();
            own.destroy();
          }
          case TYPES -> {
            struct.addMember("m_" + name, intType, 4L * (t * EACH + i));
            enumType.addValue("e_" + name, t * EACH + i).destroy();
            PointerType pointer = intType.getPointerTo();
            pointer.destroy();
          }
        }
      }
    }

    @Override
    public void close() {
      for (AutoCloseable o : List.of(enumType, struct, function, intType, unit, editor, binary)) {
        try {
          o.close();
        } catch (Exception e) {
          throw new AssertionError(e);
        }
      }
    }
  }

  /** The names the threads gave, as `prefix` + "t{thread}_{i}" for each. */
  private static Set<String> namesOfAll(String prefix) {
    Set<String> names = new HashSet<>();
    for (int t = 0; t < THREADS; t++) {
      for (int i = 0; i < EACH; i++) {
        names.add(prefix + "t" + t + "_" + i);
      }
    }
    return names;
  }

  /** A name the threads gave: "t{thread}_{i}", maybe after a one-letter prefix. */
  private static final java.util.regex.Pattern THREADS_NAME =
      java.util.regex.Pattern.compile("([a-z]_)?t\\d+_\\d+");

  /** The names of the threads' entries of `tag` (under `parent`, or anywhere if null). */
  private static Set<String> named(List<DwarfDump.Die> dies, String tag, String parent) {
    List<String> names = dies.stream()
                             .filter(d -> d.tag.equals(tag))
                             .filter(d -> parent == null || d.parent.equals(parent))
                             .map(DwarfDump.Die::name)
                             .filter(n -> THREADS_NAME.matcher(n).matches())
                             .collect(Collectors.toList());
    Set<String> distinct = new HashSet<>(names);
    assertEquals(names.size(), distinct.size(), "an entry written twice: " + tag);
    return distinct;
  }

  @ParameterizedTest
  @EnumSource(Shared.class)
  void eightThreadsChangingOneObjectLoseNothing(Shared shared) throws Exception {
    Path file = Files.work("dwarf-threads").resolve(shared + ".dwarf");
    try (Model model = new Model()) {
      assertNotNull(model.editor);
      Threads.onThreads(THREADS, t -> model.change(shared, t));
      model.editor.write(file.toString());
    }
    DwarfDump.expectVerifies(file);
    List<DwarfDump.Die> dies = DwarfDump.entries(file);
    switch (shared) {
      case UNIT -> {
        assertEquals(namesOfAll(""), named(dies, "DW_TAG_subprogram", null));
        assertEquals(namesOfAll("g_"), named(dies, "DW_TAG_variable", null));
        for (String f : List.of("t0_0", "t7_" + (EACH - 1))) {
          DwarfDump.find(dies, "DW_TAG_formal_parameter", "p", f);
          DwarfDump.find(dies, "DW_TAG_variable", "v", f);
        }
      }
      case FUNCTION -> {
        assertEquals(namesOfAll("p_"), named(dies, "DW_TAG_formal_parameter", "shared"));
        assertEquals(namesOfAll("v_"), named(dies, "DW_TAG_variable", "shared"));
        assertEquals(namesOfAll("l_"), named(dies, "DW_TAG_label", "shared"));
        assertEquals(THREADS * EACH, DwarfDump.all(dies, "DW_TAG_lexical_block", "shared").size());
      }
      case EDITOR -> {
        assertEquals(namesOfAll(""), named(dies, "DW_TAG_subprogram", null));
        long units = dies.stream().filter(d -> d.tag.equals("DW_TAG_compile_unit")).count();
        assertEquals(1 + THREADS * EACH, units);
      }
      case TYPES -> {
        assertEquals(namesOfAll("m_"), named(dies, "DW_TAG_member", "shared_struct"));
        assertEquals(namesOfAll("e_"), named(dies, "DW_TAG_enumerator", "shared_enum"));
        long pointers = dies.stream().filter(d -> d.tag.equals("DW_TAG_pointer_type")).count();
        assertEquals(THREADS * EACH, pointers);
      }
    }
  }

  /**
   * A thread writes again and again while 7 others build: each write sees the model
   * between two whole changes, so each file verifies, and the last holds everything.
   */
  @Test
  void writesWhileOthersChangeTheModelVerify() throws Exception {
    Path folder = Files.work("dwarf-threads-writing");
    int writes = 4;
    try (Model model = new Model()) {
      Threads.onThreads(THREADS, t -> {
        if (t == 0) {
          for (int w = 0; w < writes; w++) {
            model.editor.write(folder.resolve("during-" + w + ".dwarf").toString());
          }
        } else {
          model.change(Shared.UNIT, t);
        }
      });
      model.editor.write(folder.resolve("after.dwarf").toString());
    }
    for (int w = 0; w < writes; w++) {
      DwarfDump.expectVerifies(folder.resolve("during-" + w + ".dwarf"));
    }
    Path after = folder.resolve("after.dwarf");
    DwarfDump.expectVerifies(after);
    Set<String> expected = namesOfAll("");
    expected.removeIf(n -> n.startsWith("t0_"));
    assertEquals(expected, named(DwarfDump.entries(after), "DW_TAG_subprogram", null));
  }

  /** Functions in the model of the write that another thread cuts short. */
  private static final int LARGE = 20_000;

  /**
   * The editor and every object of its model destroyed by one thread while another
   * writes: the write takes a share of the model first, so it finishes whole (or,
   * destroyed before it began, writes nothing); it never reads freed memory.
   */
  @Test
  void destroyingEverythingDuringAWriteLeavesTheWriteWhole() throws Exception {
    int rounds = 3;
    int cutShort = 0; // rounds whose editor was destroyed while the write still ran
    // Long names make a long write (20 MB) of few calls.
    String longName = "f".repeat(1000);
    for (int round = 0; round < rounds; round++) {
      Path file = Files.work("dwarf-threads-destroyed").resolve(round + ".dwarf");
      java.nio.file.Files.deleteIfExists(file);
      Binary binary = Binary.parse(Files.systemElf());
      Editor editor = Editor.forBinary(binary);
      CompilationUnit unit = editor.createCompilationUnit();
      List<Function> functions = new ArrayList<>();
      for (int i = 0; i < LARGE; i++) {
        long low = 0x1000 + i * 0x10L;
        functions.add(unit.createFunction(longName + i).setLowHigh(low, low + 8));
      }
      Thread writer = new Thread(() -> editor.write(file.toString()));
      writer.setDaemon(true);
      writer.start();
      // Until the writer is inside the native write (or already done).
      while (writer.isAlive() && !inNativeWrite(writer)) {
        Thread.onSpinWait();
      }
      editor.destroy();
      if (writer.isAlive()) {
        cutShort++;
      }
      unit.destroy();
      for (Function f : functions) {
        f.destroy();
      }
      binary.destroy();
      writer.join(TimeUnit.SECONDS.toMillis(240));
      assertFalse(writer.isAlive(), "the write did not finish");
      if (java.nio.file.Files.exists(file)) {
        DwarfDump.expectVerifies(file);
        long written = DwarfDump.entries(file).stream()
                           .filter(d -> d.tag.equals("DW_TAG_subprogram"))
                           .count();
        assertEquals(LARGE, written);
        java.nio.file.Files.delete(file);
      }
    }
    assertTrue(cutShort > 0, "no destroy came while a write ran");
  }

  private static boolean inNativeWrite(Thread thread) {
    StackTraceElement[] stack = thread.getStackTrace();
    return stack.length > 0 && stack[0].isNativeMethod()
        && stack[0].getClassName().equals(Editor.class.getName())
        && stack[0].getMethodName().equals("write");
  }
}
