package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Path;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Tag;
import org.junit.jupiter.api.Test;
import quor.testing.Files;

/**
 * The loader's Windows branch, as far as a Linux JVM can run it: the platform taken
 * from os.name and os.arch as a Windows JVM reports them, a jar whose natives are
 * stand-ins for the Windows DLLs. The names, the order (QUOR.dll from the bridge's
 * folder first) and the cache folder under %LOCALAPPDATA% are what the JVM's load
 * error shows; that a Windows JVM then loads them is the JNI host's to show, under
 * Wine. Each case in a JVM of its own (tag fresh-jvm).
 */
@Tag("fresh-jvm")
class LoaderWindowsTest {
  record Run(int status, String out) {}

  static final String BRIDGE = "quor-jni-windows-x86_64.dll";

  /**
   * Loads the bridge in a JVM that takes itself for Windows on x64, with {@code jar} on
   * its class path and {@code option} (a -D option, or an empty java.library.path).
   */
  static Run loadAsWindows(String jar, String option, Path localAppData, Path home)
      throws IOException, InterruptedException {
    Path out = java.nio.file.Files.createTempFile(Files.work("loader-windows"), "out", ".txt");
    List<String> command = List.of(System.getProperty("quor.test.java"), "-Dos.name=Windows 11",
        "-Dos.arch=amd64", "-Djava.library.path=", option, "-Duser.home=" + home, "-cp",
        String.join(java.io.File.pathSeparator, System.getProperty("quor.test.classpath"), jar),
        "quor.testing.LoadBridge");
    ProcessBuilder builder =
        new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(out.toFile());
    builder.environment().put("LOCALAPPDATA", localAppData.toString());
    Process process = builder.start();
    assertTrue(process.waitFor(120, TimeUnit.SECONDS), "the JVM did not end");
    return new Run(process.exitValue(), java.nio.file.Files.readString(out));
  }

  static Path fresh(String name) throws IOException {
    return Files.work("loader-windows").resolve(name);
  }

  /** The one version-and-hash folder under %LOCALAPPDATA%\quor-jni. */
  static Path extracted(Path localAppData) throws IOException {
    try (Stream<Path> folders = java.nio.file.Files.list(localAppData.resolve("quor-jni"))) {
      List<Path> all = folders.collect(Collectors.toList());
      assertEquals(1, all.size(), all.toString());
      return all.get(0);
    }
  }

  static List<String> names(Path folder) throws IOException {
    try (Stream<Path> files = java.nio.file.Files.list(folder)) {
      return files.map(p -> p.getFileName().toString()).sorted().collect(Collectors.toList());
    }
  }

  @Test
  void windowsNamesTheBridgeAndQuorAndLoadsQuorFirst() {
    Loader.Platform windows = new Loader.Platform("windows", "x86_64");
    assertEquals("windows-x86_64", windows.id());
    assertEquals(List.of(BRIDGE, "QUOR.dll"), windows.files());
    assertTrue(windows.loadsQuorFirst());
    assertFalse(new Loader.Platform("linux", "x86_64").loadsQuorFirst());
  }

  @Test
  void quorDllIsExtractedBesideTheBridgeUnderLocalAppDataAndLoadedFirst() throws Exception {
    Path localAppData = fresh("with-quor").resolve("Local");
    Path home = fresh("with-quor-home");
    Run run = loadAsWindows(
        System.getProperty("quor.test.windows.jar"), "-Djava.library.path=", localAppData, home);
    assertEquals(1, run.status(), run.out());
    Path folder = extracted(localAppData);
    assertEquals(
        List.of(CheckedCopies.RECORD, VersionLock.LOCK, VersionLock.MARK, "QUOR.dll", BRIDGE),
        names(folder));
    // The stand-in QUOR.dll is no library for this JVM: its load fails first.
    assertTrue(run.out().contains(folder.resolve("QUOR.dll").toString()), run.out());
    assertFalse(run.out().contains(BRIDGE), run.out());
    assertFalse(java.nio.file.Files.exists(home.resolve(".cache")), "the Linux cache was used");
  }

  /** A folder holding stand-ins of {@code names}. */
  static Path standIns(String folderName, String... names) throws IOException {
    Path folder = fresh(folderName);
    java.nio.file.Files.createDirectories(folder);
    for (String name : names) {
      java.nio.file.Files.writeString(folder.resolve(name), "stands for " + name + "\n");
    }
    return folder;
  }

  @Test
  void onTheLibraryPathTheBridgeIsFoundByItsWindowsNameAndQuorDllLoadedFirst() throws Exception {
    Path folder = standIns("library-path", BRIDGE, "QUOR.dll");
    Run run = loadAsWindows(System.getProperty("quor.test.jar"), "-Djava.library.path=" + folder,
        fresh("library-path-local"), fresh("library-path-home"));
    assertEquals(1, run.status(), run.out());
    assertTrue(run.out().contains(folder.resolve("QUOR.dll").toString()), run.out());
    assertFalse(run.out().contains(BRIDGE), run.out());
  }

  @Test
  void aNamedBridgeWithoutQuorDllBesideItIsLoadedAlone() throws Exception {
    Path bridge = standIns("named", BRIDGE).resolve(BRIDGE);
    Run run = loadAsWindows(System.getProperty("quor.test.jar"), "-Dquor.jni.path=" + bridge,
        fresh("named-local"), fresh("named-home"));
    assertEquals(1, run.status(), run.out());
    assertTrue(run.out().contains(bridge.toString()), run.out());
    assertFalse(run.out().contains("QUOR.dll"), run.out());
  }
}
