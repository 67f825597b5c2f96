package quor.hostile;

import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URISyntaxException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * The entry points of the Java API, found in quor.jar: every public static native
 * method that takes a path (the format tests and the parsers of every format) and
 * every one that takes a binary (what is built over a parsed binary). A format added to the bridge
 * is found without a change here.
 */
final class Api {
  final List<Method> pathTakers = new ArrayList<>();
  final List<Method> binaryTakers = new ArrayList<>();

  static Api discover() throws IOException {
    Api api = new Api();
    for (Class<?> type : classesOfQuorJar()) {
      for (Method method : type.getDeclaredMethods()) {
        int modifiers = method.getModifiers();
        boolean entry = Modifier.isStatic(modifiers) && Modifier.isPublic(modifiers)
            && Modifier.isNative(modifiers);
        if (!entry) continue;
        Class<?>[] parameters = method.getParameterTypes();
        if (parameters.length != 1) continue;
        if (parameters[0] == String.class) api.pathTakers.add(method);
        if (parameters[0] == quor.generic.Binary.class) api.binaryTakers.add(method);
      }
    }
    // The same order every run, so that a seed means the same calls.
    api.pathTakers.sort((a, b) -> a.toString().compareTo(b.toString()));
    api.binaryTakers.sort((a, b) -> a.toString().compareTo(b.toString()));
    return api;
  }

  private static List<Class<?>> classesOfQuorJar() throws IOException {
    Path jar;
    try {
      jar = Path.of(quor.Loader.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    } catch (URISyntaxException e) {
      throw new IOException(e);
    }
    List<Class<?>> classes = new ArrayList<>();
    try (JarFile file = new JarFile(jar.toFile())) {
      for (Enumeration<JarEntry> e = file.entries(); e.hasMoreElements();) {
        String name = e.nextElement().getName();
        // module-info.class describes the module: it is no class.
        if (!name.endsWith(".class") || name.endsWith("module-info.class")) continue;
        String className = name.substring(0, name.length() - 6).replace('/', '.');
        try {
          Class<?> type = Class.forName(className);
          if (Modifier.isPublic(type.getModifiers())) classes.add(type);
        } catch (ClassNotFoundException | LinkageError ex) {
          throw new IOException("cannot load " + className, ex);
        }
      }
    }
    return classes;
  }

  @Override
  public String toString() {
    StringBuilder out = new StringBuilder();
    for (Method m : pathTakers) out.append("  ").append(m).append('\n');
    for (Method m : binaryTakers) out.append("  ").append(m).append('\n');
    return out.toString();
  }
}
