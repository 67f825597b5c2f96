package quor.hostile;

import java.lang.reflect.Constructor;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayDeque;
import java.util.Deque;
import java.util.List;

/**
 * Builds debug information of every kind the DWARF editor makes over a binary, writes
 * it to a file, and destroys every object it made, newest first. Through reflection,
 * by the names of the Java API: a Java side without the DWARF editor makes this a no-op
 * (`available()` is false), and the tests run what exists.
 */
final class DwarfBuild {
  private static final String EDITOR = "quor.dwarf.Editor";
  private static final String PACKAGE = "quor.dwarf.editor.";

  private final Deque<Object> made = new ArrayDeque<>();

  private DwarfBuild() {}

  static boolean available() {
    try {
      Class.forName(EDITOR);
      return true;
    } catch (ClassNotFoundException e) {
      return false;
    }
  }

  /** False when the editor refuses the binary (an architecture it does not know). */
  static boolean write(quor.generic.Binary binary, String out) throws ReflectiveOperationException {
    DwarfBuild build = new DwarfBuild();
    try {
      return build.run(binary, out);
    } finally {
      while (!build.made.isEmpty()) call(build.made.pop(), "destroy");
    }
  }

  private Object keep(Object object) {
    if (object != null) made.push(object);
    return object;
  }

  private boolean run(quor.generic.Binary binary, String out) throws ReflectiveOperationException {
    Object editor = keep(call(Class.forName(EDITOR), "forBinary", binary));
    if (editor == null) return false;
    Object unit = keep(call(editor, "createCompilationUnit"));
    call(unit, "setProducer", "quor hostile tests");
    keep(call(unit, "createVoidType"));
    Object integer =
        keep(call(unit, "createBaseType", "int", 4, constant("BaseType$Encoding", "SIGNED")));
    Object pointer = keep(call(integer, "getPointerTo"));
    Object array = keep(call(unit, "createArray", "ints", integer, 16));
    Object word = keep(call(unit, "createTypedef", "word", integer));
    Object pair =
        keep(call(unit, "createStructure", "pair", constant("StructType$Type", "STRUCT")));
    call(pair, "setSize", 16);
    // A member has no destroy in the Java API: the bridge frees it with its structure.
    call(pair, "addMember", "first", integer, 0L);
    call(pair, "addMember", "second", pointer, 8L);
    Object color = keep(call(unit, "createEnum", "color"));
    call(color, "setSize", 4L);
    keep(call(color, "addValue", "RED", 0L));
    keep(call(color, "addValue", "LAST", -1L));
    Object callback = keep(call(unit, "createFunctionType", "callback"));
    call(callback, "setReturnType", integer);
    keep(call(callback, "addParameter", pointer));
    Object opaque = keep(call(unit, "createGenericType", "opaque"));
    keep(call(opaque, "getPointerTo"));

    Object main = keep(call(unit, "createFunction", "main"));
    call(main, "setLowHigh", 0x1000L, 0x1100L);
    call(main, "setRanges", List.of(range(0x1000, 0x1080), range(0x1090, 0x1100)));
    call(main, "setExternal");
    call(main, "setReturnType", integer);
    keep(call(main, "addParameter", "argc", integer));
    keep(call(main, "addParameter", "pair", pair));
    Object local = keep(call(main, "createStackVariable", "local"));
    call(local, "setStackOffset", -16L);
    call(local, "setType", array);
    keep(call(main, "addLexicalBlock", 0x1010L, 0x1020L));
    keep(call(main, "addLabel", 0x1030L, "again"));
    Object helper = keep(call(unit, "createFunction", "helper"));
    call(helper, "setAddress", 0x1200L);
    call(helper, "setReturnType", callback);
    Object counter = keep(call(unit, "createVariable", "counter"));
    call(counter, "setAddr", 0x4000L);
    call(counter, "setExternal");
    call(counter, "setType", word);
    Object palette = keep(call(unit, "createVariable", "palette"));
    call(palette, "setAddr", 0x4010L);
    call(palette, "setType", color);

    call(editor, "write", out);
    return true;
  }

  private static Object range(long start, long end) throws ReflectiveOperationException {
    Constructor<?> make =
        Class.forName(PACKAGE + "Function$Range").getConstructor(long.class, long.class);
    return make.newInstance(start, end);
  }

  private static Object constant(String enumName, String name) throws ReflectiveOperationException {
    for (Object c : Class.forName(PACKAGE + enumName).getEnumConstants()) {
      if (((Enum<?>) c).name().equals(name)) return c;
    }
    throw new NoSuchFieldException(enumName + "." + name);
  }

  /**
   * Calls the public method `name` of `target` (a class for a static method) that takes
   * `args.length` arguments of their types; an exception out of it is a fault.
   */
  private static Object call(Object target, String name, Object... args)
      throws ReflectiveOperationException {
    Class<?> type = target instanceof Class ? (Class<?>) target : target.getClass();
    Object receiver = target instanceof Class ? null : target;
    for (Method method : type.getMethods()) {
      if (method.getName().equals(name) && accepts(method.getParameterTypes(), args)) {
        try {
          return method.invoke(receiver, args);
        } catch (InvocationTargetException e) {
          throw new IllegalStateException(type.getName() + "." + name + " threw", e.getCause());
        }
      }
    }
    throw new NoSuchMethodException(type.getName() + "." + name);
  }

  private static boolean accepts(Class<?>[] parameters, Object[] args) {
    if (parameters.length != args.length) return false;
    for (int i = 0; i < args.length; ++i) {
      Class<?> p = parameters[i];
      Object a = args[i];
      boolean fits = p == int.class ? a instanceof Integer
          : p == long.class         ? a instanceof Long
                                    : !p.isPrimitive() && (a == null || p.isInstance(a));
      if (!fits) return false;
    }
    return true;
  }
}
