package contractside;

import java.util.ArrayList;
import java.util.List;

/**
 * Loads a bridge that must refuse to load (the Java side lacks a class), then goes on:
 * the natives are not there, memory is allocated and collected, a thread starts and
 * ends, and main returns. Status 0 unless the load or the native call succeeded.
 */
public final class FailedLoad {
  private FailedLoad() {}

  public static void main(String[] args) throws Exception {
    try {
      quor.Loader.load();
      System.out.println("loaded: the bridge accepted a Java side without a class");
      System.exit(2);
    } catch (UnsatisfiedLinkError e) {
      System.out.println("load.failed=" + e.getMessage());
    }
    try {
      quor.Utils.getVersion();
      System.out.println("a native of a refused bridge answered");
      System.exit(2);
    } catch (UnsatisfiedLinkError e) {
      System.out.println("native.unlinked=" + e.getMessage());
    }
    List<byte[]> garbage = new ArrayList<>();
    for (int round = 0; round < 8; round++) {
      for (int i = 0; i < 64; i++) {
        garbage.add(new byte[1 << 20]);
      }
      garbage.clear();
      System.gc();
    }
    Thread thread = new Thread(() -> System.out.println("thread.ran=true"));
    thread.start();
    thread.join();
    System.out.println("ran.on=true");
  }
}
