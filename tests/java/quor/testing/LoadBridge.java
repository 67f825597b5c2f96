package quor.testing;

/**
 * Loads the bridge through {@code quor.Loader} and prints what happened: "loaded",
 * or the loader's error (status 1). For the loader's tests in JVMs of their own.
 */
public final class LoadBridge {
  private LoadBridge() {}

  public static void main(String[] args) {
    try {
      quor.Loader.load();
      System.out.println("loaded");
    } catch (UnsatisfiedLinkError e) {
      System.out.println(e.getMessage());
      System.exit(1);
    }
  }
}
