package quor;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;

class VersionTest {
  /** The project's version, as the build configured it (major.minor.patch). */
  private static Utils.Version bridgeVersion() {
    String[] parts = System.getProperty("quor.test.bridge.version").split("\\.");
    return new Utils.Version(
        Long.parseLong(parts[0]), Long.parseLong(parts[1]), Long.parseLong(parts[2]), 0);
  }

  @Test
  void bridgeVersionIsTheProjects() {
    assertEquals(bridgeVersion(), Utils.getVersion());
  }

  @Test
  void libraryVersionIsWhatQuorWasBuiltWith() {
    // The build passes what it configured QUOR with.
    String[] expected = System.getProperty("quor.test.version").split("\\.");
    Utils.Version v = Utils.getExtendedVersion();
    assertEquals(Long.parseLong(expected[0]), v.major);
    assertEquals(Long.parseLong(expected[1]), v.minor);
    assertEquals(Long.parseLong(expected[2]), v.patch);
    assertEquals(Long.parseLong(expected[3]), v.id);
    assertEquals(System.getProperty("quor.test.version.info"), Utils.getExtendedVersionInfo());
    assertEquals(Boolean.getBoolean("quor.test.extended"), Utils.isExtended());
  }

  @Test
  void aBrandNewThreadCanCallFirst() throws InterruptedException {
    AtomicReference<Object> result = new AtomicReference<>();
    Thread t = new Thread(() -> result.set(Utils.getVersion()));
    t.start();
    t.join();
    assertEquals(bridgeVersion(), result.get());
  }
}
