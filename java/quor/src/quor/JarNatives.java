package quor;

import java.io.IOException;
import java.io.InputStream;
import java.util.ArrayList;
import java.util.List;

/** The natives of a platform inside the jar ({@code quor/native/<os>-<arch>/}). */
final class JarNatives {
  static final String RESOURCES = "quor/native/";

  private JarNatives() {}

  /** One native file of the jar. */
  record Native(String name, byte[] bytes, String sha256) {}

  /** The platform's files from the jar, the bridge first; a clear error when it has none. */
  static List<Native> read(Loader.Platform platform) {
    List<Native> natives = new ArrayList<>();
    for (String name : platform.files()) {
      String resource = RESOURCES + platform.id() + "/" + name;
      try (InputStream in = Loader.class.getClassLoader().getResourceAsStream(resource)) {
        if (in == null) {
          throw new UnsatisfiedLinkError("quor: no native bridge for " + platform.id()
              + ": looked for " + platform.bridgeFile() + " in -Dquor.jni.path ("
              + describe(System.getProperty("quor.jni.path")) + "), in java.library.path ("
              + describe(System.getProperty("java.library.path")) + "), in "
              + Loader.describeDistributionFolder(platform) + " and for the resource " + resource
              + " in " + jarOfLoader());
        }
        byte[] bytes = in.readAllBytes();
        natives.add(new Native(name, bytes, NativeHash.sha256(bytes)));
      } catch (IOException e) {
        throw new UnsatisfiedLinkError("quor: cannot read the resource " + resource + ": " + e);
      }
    }
    return natives;
  }

  /** A system property's value, or what it is when it has none. */
  static String describe(String value) {
    return value == null ? "unset" : value.isEmpty() ? "empty" : value;
  }

  private static String jarOfLoader() {
    java.security.CodeSource source = Loader.class.getProtectionDomain().getCodeSource();
    return source != null && source.getLocation() != null ? source.getLocation().toString()
                                                          : "the class path";
  }
}
