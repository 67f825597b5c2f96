package quor;


import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import quor.dwarf.Editor;
import quor.dwarf.editor.BaseType;
import quor.dwarf.editor.CompilationUnit;
import quor.dwarf.editor.Function;
import quor.dwarf.editor.Variable;
import quor.elf.Binary;
import quor.testing.Files;
import quor.testing.NativeHeap;
import quor.testing.Threads;

/**
 * Threads that make and destroy objects at once, each its own editor and binary, leave
 * the native heap where it was: every handle and every tracker slot is given back,
 * whichever thread took it, also in the sanitizer build.
 */
class ThreadedDestroyHeapTest {
  private static final int THREADS = 4;

  /** One thread's share: an editor of 2,000 functions, each object destroyed at once. */
  private static void buildAndDestroy() {
    try (Binary binary = Binary.parse(Files.systemElf());
         Editor editor = Editor.forBinary(binary);
         CompilationUnit unit = editor.createCompilationUnit();
         BaseType intType = unit.createBaseType("int", 4, BaseType.Encoding.SIGNED)) {
      for (int i = 0; i < 2_000; i++) {
        Function f = unit.createFunction("f" + i).setLowHigh(0x1000L + 16 * i, 0x1010L + 16 * i);
        f.addParameter("p", intType).destroy();
        Variable v = f.createStackVariable("v").setStackOffset(-8).setType(intType);
        v.destroy();
        f.destroy();
      }
    }
  }

  private static void onThreads(Runnable work) {
    try {
      Threads.onThreads(THREADS, thread -> work.run());
    } catch (Exception e) {
      throw new AssertionError(e);
    }
  }

  @Test
  void threadsBuildingAndDestroyingAtOnceLeaveTheHeapWhereItWas() {
    NativeHeap.assertRoundsDoNotGrow(() -> onThreads(ThreadedDestroyHeapTest::buildAndDestroy));
  }

  @Test
  void objectsMadeOnOneThreadAreDestroyedOnOthers() {
    // Each tracker slot goes back to the stripe of the thread that took it.
    NativeHeap.assertRoundsDoNotGrow(() -> {
      List<Binary> made = new ArrayList<>();
      for (int i = 0; i < 400; i++) {
        made.add(Binary.parse(Files.systemElf()));
      }
      onThreads(() -> {
        while (true) {
          Binary b;
          synchronized (made) {
            if (made.isEmpty()) return;
            b = made.remove(made.size() - 1);
          }
          b.destroy();
        }
      });
    });
  }
}
