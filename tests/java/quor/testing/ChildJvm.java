package quor.testing;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * The command of a JVM of its own for a test: the test set-up's java (quor.test.java,
 * which may be a wrapper, as the arm64 JVM's under qemu is), else this JVM's own.
 */
public final class ChildJvm {
  private ChildJvm() {}

  /**
   * java -Xcheck:jni, then {@code options}, this JVM's quor.* properties and class
   * path, {@code main} and its {@code args}.
   */
  public static List<String> command(List<String> options, Class<?> main, String... args) {
    List<String> command = new ArrayList<>();
    command.add(System.getProperty("quor.test.java",
        Path.of(System.getProperty("java.home"), "bin", "java").toString()));
    command.add("-Xcheck:jni");
    command.addAll(options);
    for (String name : System.getProperties().stringPropertyNames()) {
      if (name.startsWith("quor.")) {
        command.add("-D" + name + "=" + System.getProperty(name));
      }
    }
    command.add("-cp");
    command.add(System.getProperty("quor.test.classpath"));
    command.add(main.getName());
    command.addAll(List.of(args));
    return command;
  }
}
