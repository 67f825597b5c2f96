package quor.testing;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/**
 * The inspector's {@code info /bin/ls} in a JVM of its own that loads the bridge from a
 * jar's resources: no quor.jni.path, an empty java.library.path, no LD_LIBRARY_PATH.
 * What the test sets: the jar, the cache, system properties, the environment, the
 * working folder, and a command to start the JVM under (another user, a mount
 * namespace).
 */
public final class FreshJvm {
  public record Run(int status, String out, String err) {}

  private final List<String> prefix = new ArrayList<>();
  private final List<String> properties = new ArrayList<>();
  private final Map<String, String> environment = new HashMap<>();
  private final List<String> unset = new ArrayList<>(List.of("LD_LIBRARY_PATH"));
  private String jar = System.getProperty("quor.test.natives.jar");
  private boolean msg = true;
  private Path folder;
  private String main = "quor.cli.Main";
  private List<String> arguments = List.of("info", "/bin/ls");
  private boolean tests;

  /** The jar whose natives are loaded; this build's Linux natives by default. */
  public FreshJvm jar(String path) {
    jar = path;
    return this;
  }

  public FreshJvm cache(Path path) { return property("quor.jni.cache", path.toString()); }

  public FreshJvm property(String name, String value) {
    properties.add("-D" + name + "=" + value);
    return this;
  }

  /** A JVM option of another kind than a property ({@code -Xlog:...}). */
  public FreshJvm option(String option) {
    properties.add(option);
    return this;
  }

  public FreshJvm env(String name, String value) {
    environment.put(name, value);
    return this;
  }

  public FreshJvm unsetEnv(String name) {
    unset.add(name);
    return this;
  }

  /** Without ghidra.util.Msg on the class path: records go to the JDK's logging. */
  public FreshJvm withoutMsg() {
    msg = false;
    return this;
  }

  /**
   * Runs a main of the tests' own (the tests' jar joins the class path) instead of the inspector.
   */
  public FreshJvm main(Class<?> mainClass, String... args) {
    main = mainClass.getName();
    arguments = List.of(args);
    tests = true;
    return this;
  }

  public FreshJvm in(Path workingFolder) {
    folder = workingFolder;
    return this;
  }

  /** Starts the JVM through {@code command} (which ends with the JVM's command line). */
  public FreshJvm under(List<String> command) {
    prefix.addAll(command);
    return this;
  }

  public Process start(Path out, Path err) throws IOException {
    return command().redirectOutput(out.toFile()).redirectError(err.toFile()).start();
  }

  /** The JVM's command, its folder and its environment, to be started. */
  public ProcessBuilder command() {
    List<String> classPath = new ArrayList<>(List.of(System.getProperty("quor.test.cli.jar"), jar));
    if (msg) {
      classPath.add(System.getProperty("quor.test.stub.jar"));
    }
    if (tests) {
      classPath.add(testsJar());
    }
    List<String> command = new ArrayList<>(prefix);
    command.addAll(List.of(System.getProperty("quor.test.java"), "-Xcheck:jni",
        "-Djava.library.path=", "-Dghidra.msg.print=warn"));
    command.addAll(properties);
    command.addAll(List.of("-cp", String.join(java.io.File.pathSeparator, classPath), main));
    command.addAll(arguments);
    ProcessBuilder builder = new ProcessBuilder(command);
    if (folder != null) {
      builder.directory(folder.toFile());
    }
    builder.environment().keySet().removeAll(unset);
    builder.environment().putAll(environment);
    return builder;
  }

  /** The tests' own jar: the one that holds this class. */
  private static String testsJar() {
    try {
      return Path.of(FreshJvm.class.getProtectionDomain().getCodeSource().getLocation().toURI())
          .toString();
    } catch (java.net.URISyntaxException e) {
      throw new IllegalStateException(e);
    }
  }

  /** Runs the JVM to its end (two minutes at most) and returns what it printed. */
  public Run run() throws IOException, InterruptedException {
    Path work = Files.work("fresh-jvm");
    Path out = java.nio.file.Files.createTempFile(work, "out", ".txt");
    Path err = java.nio.file.Files.createTempFile(work, "err", ".txt");
    Process process = start(out, err);
    return finish(process, out, err);
  }

  public static Run finish(Process process, Path out, Path err)
      throws IOException, InterruptedException {
    if (!process.waitFor(120, TimeUnit.SECONDS)) {
      process.destroyForcibly();
      assertTrue(false, "the JVM did not end");
    }
    Run run = new Run(process.exitValue(), java.nio.file.Files.readString(out),
        java.nio.file.Files.readString(err));
    assertFalse(run.err().contains("WARNING in native method"), run.err());
    return run;
  }

  /** The inspector read /bin/ls through the bridge. */
  public static void assertParsedElf(Run run) {
    assertTrue(run.status() == 0 && run.out().startsWith("/bin/ls:\n  format: ELF\n"),
        "status " + run.status() + "\n" + run.out() + run.err());
  }
}
