package quor.testing;

import java.io.IOException;
import java.lang.invoke.MethodType;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * The native methods this JVM registered for the bridge, in the order it registered
 * them, each with its descriptor, as the JNI host prints its rows:
 * "row quor/elf/Binary parse (Ljava/lang/String;)Lquor/elf/Binary; static", then
 * "rows: N in M classes".
 *
 * <p>Run with {@code -Xlog:jni+resolve=debug:file=LOG} and LOG as the argument: the
 * JVM logs each method RegisterNatives binds there, by class and name; the
 * descriptor comes from the class's one native method of that name.
 */
public final class RegisteredRows {
  private static final Pattern ROW =
      Pattern.compile("\\[Registering JNI native method (quor\\.[^\\]]+)\\.([^.\\]]+)\\]");

  private RegisteredRows() {}

  public static void main(String[] args) throws Exception {
    ClassLoader loader = RegisteredRows.class.getClassLoader();
    // Any class with natives loads the bridge, whose JNI_OnLoad registers them all.
    Class.forName("quor.Utils", true, loader);
    List<String> rows = new ArrayList<>();
    Set<String> classes = new LinkedHashSet<>();
    for (String line : log(args[0])) {
      Matcher m = ROW.matcher(line);
      if (!m.find()) {
        continue;
      }
      Class<?> cls = Class.forName(m.group(1), false, loader);
      Method method = nativeNamed(cls, m.group(2));
      String slashed = cls.getName().replace('.', '/');
      classes.add(slashed);
      MethodType type = MethodType.methodType(method.getReturnType(), method.getParameterTypes());
      rows.add("row " + slashed + " " + method.getName() + " " + type.toMethodDescriptorString()
          + (Modifier.isStatic(method.getModifiers()) ? " static" : ""));
    }
    rows.forEach(System.out::println);
    System.out.println("rows: " + rows.size() + " in " + classes.size() + " classes");
  }

  private static List<String> log(String path) throws IOException {
    return Files.readAllLines(Paths.get(path));
  }

  private static Method nativeNamed(Class<?> cls, String name) {
    Method found = null;
    for (Method m : cls.getDeclaredMethods()) {
      if (Modifier.isNative(m.getModifiers()) && m.getName().equals(name)) {
        if (found != null) {
          throw new IllegalStateException(cls.getName() + " has two natives named " + name);
        }
        found = m;
      }
    }
    if (found == null) {
      throw new IllegalStateException(cls.getName() + " has no native named " + name);
    }
    return found;
  }
}
