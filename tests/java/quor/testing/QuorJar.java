package quor.testing;

import java.io.File;
import java.io.IOException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;

/**
 * The classes of quor.jar, found by reading the jar itself, so that tests over "every
 * class with natives" cover classes added later without being edited.
 */
public final class QuorJar {
  private QuorJar() {}

  /** quor.jar: the property quor.test.jar, else the class-path entry named quor.jar. */
  public static File path() {
    String property = System.getProperty("quor.test.jar");
    if (property != null && !property.isEmpty()) {
      return new File(property);
    }
    for (String entry : System.getProperty("java.class.path").split(File.pathSeparator)) {
      if (new File(entry).getName().equals("quor.jar")) {
        return new File(entry);
      }
    }
    throw new IllegalStateException(
        "quor.jar is neither named by quor.test.jar nor on the class path");
  }

  /** Binary names ("quor.elf.Binary$RelocationsIterator") of every class in the jar, sorted. */
  public static List<String> classNames() throws IOException {
    List<String> names = new ArrayList<>();
    try (JarFile jar = new JarFile(path())) {
      for (Enumeration<JarEntry> e = jar.entries(); e.hasMoreElements(); ) {
        String entry = e.nextElement().getName();
        if (entry.endsWith(".class") && !entry.equals("module-info.class")) {
          names.add(entry.substring(0, entry.length() - ".class".length()).replace('/', '.'));
        }
      }
    }
    names.sort(null);
    return names;
  }

  /** The jar's classes, loaded but not initialised (loading runs none of their code). */
  public static List<Class<?>> classes() throws IOException, ClassNotFoundException {
    List<Class<?>> out = new ArrayList<>();
    ClassLoader loader = QuorJar.class.getClassLoader();
    for (String name : classNames()) {
      out.add(Class.forName(name, false, loader));
    }
    return out;
  }

  public static List<Method> nativeMethods(Class<?> cls) {
    List<Method> out = new ArrayList<>();
    for (Method m : cls.getDeclaredMethods()) {
      if (Modifier.isNative(m.getModifiers())) {
        out.add(m);
      }
    }
    out.sort((a, b) -> (a.getName() + Arrays.toString(a.getParameterTypes()))
        .compareTo(b.getName() + Arrays.toString(b.getParameterTypes())));
    return out;
  }

  /** The jar's classes that declare native methods, loaded but not initialised. */
  public static List<Class<?>> classesWithNatives() throws IOException, ClassNotFoundException {
    List<Class<?>> out = new ArrayList<>();
    for (Class<?> cls : classes()) {
      if (!nativeMethods(cls).isEmpty()) {
        out.add(cls);
      }
    }
    return out;
  }
}
