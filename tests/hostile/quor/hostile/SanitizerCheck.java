package quor.hostile;

/**
 * Makes one deliberate fault in native code: `heap` reads past a heap block, `signed`
 * overflows an int. In a sanitizer build inside a JVM the sanitizer must report it
 * and end the JVM; that the report comes shows that the sanitized runs of the other
 * tests would catch such faults in the bridge too.
 */
public final class SanitizerCheck {
  private SanitizerCheck() {}

  public static void main(String[] args) {
    int result = args.length > 0 && args[0].equals("signed")
        ? quor.testing.Probe.addSigned(Integer.MAX_VALUE, 1)
        : quor.testing.Probe.readPastHeapBlock(16);
    System.out.println("no report; the fault gave " + result);
  }
}
