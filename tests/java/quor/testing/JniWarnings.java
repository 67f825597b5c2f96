package quor.testing;

import java.util.regex.Pattern;

/** What -Xcheck:jni prints on misuse (the patterns of tests/run-checked). */
public final class JniWarnings {
  private JniWarnings() {}

  private static final Pattern MISUSE = Pattern.compile(
      "WARNING in native method|FATAL ERROR in native method|JNI local refs: .* exceeds capacity");

  public static boolean in(String output) {
    return MISUSE.matcher(output).find();
  }
}
