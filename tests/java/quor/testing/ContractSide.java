package quor.testing;

import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;

/**
 * A JVM of its own whose Java side is the contract's alone (tests/contract_side, jar
 * quor.test.contract.jar), under -Xcheck:jni with QUOR_JNI_DEBUG set, loading the bridge
 * of quor.jni.path: the drive's command line and what it printed.
 */
public final class ContractSide {
  private ContractSide() {}

  /** The JVM's log of every native it registers, in its working folder. */
  public static final String JNI_LOG = "jni-resolve.log";

  /** What the JVM did; {@code report} holds its "key=value" lines, in order. */
  public record Run(int status, String out, String err, Path folder, Map<String, String> report) {
    public String get(String key) { return report.get(key); }

    /** Every line with a key "prefix.N", in N order. */
    public List<String> numbered(String prefix) {
      List<String> values = new ArrayList<>();
      for (int i = 0; report.containsKey(prefix + "." + i); i++) {
        values.add(report.get(prefix + "." + i));
      }
      return values;
    }

    /** The crash reports the JVM left (it writes them into its working folder). */
    public List<Path> crashReports() throws IOException {
      try (Stream<Path> files = java.nio.file.Files.list(folder)) {
        return files.filter(f -> f.getFileName().toString().startsWith("hs_err_pid")).toList();
      }
    }

    /** The classes whose natives were registered, in order, each with its natives' names. */
    public List<Map.Entry<String, List<String>>> registeredNatives() throws IOException {
      List<Map.Entry<String, List<String>>> classes = new ArrayList<>();
      String marker = "Registering JNI native method ";
      for (String line : java.nio.file.Files.readAllLines(folder.resolve(JNI_LOG))) {
        int at = line.indexOf(marker);
        if (at < 0 || !line.startsWith("quor.", at + marker.length())) {
          continue;
        }
        String method = line.substring(at + marker.length(), line.lastIndexOf(']'));
        String cls = method.substring(0, method.lastIndexOf('.')).replace('.', '/');
        if (classes.isEmpty() || !classes.get(classes.size() - 1).getKey().equals(cls)) {
          classes.add(Map.entry(cls, new ArrayList<>()));
        }
        classes.get(classes.size() - 1)
            .getValue()
            .add(method.substring(method.lastIndexOf('.') + 1));
      }
      return classes;
    }

    public String text() { return "status " + status + "\nstdout:\n" + out + "\nstderr:\n" + err; }
  }

  /** Runs {@code main} of the drive jar over the Java side of jar property {@code side}. */
  public static Run run(String side, String main, List<String> args)
      throws IOException, InterruptedException {
    Path folder = java.nio.file.Files.createTempDirectory(Files.work("contract-side"), "jvm-");
    String classPath =
        String.join(File.pathSeparator, System.getProperty("quor.test.contract.drive.jar"),
            System.getProperty(side), System.getProperty("quor.test.stub.jar"));
    List<String> command = new ArrayList<>(List.of(System.getProperty("quor.test.java"),
        "-Xcheck:jni", "-Dquor.jni.path=" + System.getProperty("quor.jni.path"),
        "-XX:ErrorFile=" + folder.resolve("hs_err_pid%p.log"),
        "-Xlog:jni+resolve=debug:file=" + folder.resolve(JNI_LOG), "-cp", classPath, main));
    command.addAll(args);
    Path out = folder.resolve("stdout.txt");
    Path err = folder.resolve("stderr.txt");
    ProcessBuilder builder = new ProcessBuilder(command)
                                 .directory(folder.toFile())
                                 .redirectOutput(out.toFile())
                                 .redirectError(err.toFile());
    builder.environment().put("QUOR_JNI_DEBUG", "");
    Process process = builder.start();
    if (!process.waitFor(DwarfDump.TIMEOUT_SECONDS, TimeUnit.SECONDS)) {
      process.destroyForcibly().waitFor();
      assertTrue(false,
          String.join(" ", command) + ": still running after " + DwarfDump.TIMEOUT_SECONDS + " s");
    }
    String stdout = java.nio.file.Files.readString(out);
    Map<String, String> report = new LinkedHashMap<>();
    for (String line : stdout.split("\n")) {
      int equals = line.indexOf('=');
      if (equals > 0) {
        report.put(line.substring(0, equals), line.substring(equals + 1));
      }
    }
    return new Run(
        process.exitValue(), stdout, java.nio.file.Files.readString(err), folder, report);
  }
}
