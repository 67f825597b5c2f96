package quor.testing;

/**
 * A JVM that loads the bridge, says so on a line of its own, and waits until its
 * standard input ends: a JVM in use, for the tests that kill one.
 */
public final class LoadAndWait {
  private LoadAndWait() {}

  public static void main(String[] args) throws Exception {
    quor.Loader.load();
    System.out.println("loaded");
    System.out.flush();
    while (System.in.read() >= 0) {
      // until the end of input, or until killed
    }
  }
}
