package quor.hostile;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Reaches every object of the Java API that a root leads to, by reflection: every getter
 * of every object (a getter is a public method of a quor class with a result and at
 * most primitive arguments, which it gets from a table of boundary values), every
 * element of every iterator and Optional. Then destroys what it reached, borrowers
 * before their owners (the reverse of the order they were reached in), and asks every
 * getter again of the destroyed objects, which must answer the defaults.
 *
 * <p>A new wrapper class of the bridge needs nothing here: its getters are found.
 */
final class Walker {
  /** Arguments for getters that take an int or a long. */
  private static final long[] ARGUMENTS = {
      0, 1, -1, 0x1000, 0x7FFFFFFFL, 0x80000000L, 0xFFFFFFFFL, Long.MAX_VALUE, Long.MIN_VALUE};
  /** Bounds a hostile file's lists and chains of objects. */
  private static final int MAX_ELEMENTS = 20_000;
  private static final int MAX_DEPTH = 8;

  private static final Map<Class<?>, List<Method>> GETTERS = new ConcurrentHashMap<>();

  private final List<Object> reached = new ArrayList<>();
  private final Set<Object> seen = Collections.newSetFromMap(new IdentityHashMap<>());
  private final List<String> faults = new ArrayList<>();
  private long calls;

  /** What went wrong so far: exceptions out of natives, non-default answers after destroy. */
  List<String> faults() { return faults; }

  long calls() { return calls; }

  /** Walks `root` and everything it leads to; remembers the objects for {@link #destroyAll}. */
  void walk(Object root) { walk(root, 0); }

  private void walk(Object value, int depth) {
    if (value == null || depth > MAX_DEPTH) return;
    if (value instanceof Optional) {
      ((Optional<?>) value).ifPresent(v -> walk(v, depth + 1));
    } else if (value instanceof Iterator && isQuor(value.getClass())) {
      if (!seen.add(value)) return;
      reached.add(value);
      walkIterator((Iterator<?>) value, depth);
    } else if (isQuor(value.getClass()) && !value.getClass().isEnum()) {
      if (!seen.add(value)) return;
      reached.add(value);
      for (Method getter : getters(value.getClass())) {
        for (Object[] args : argumentsFor(getter)) walk(call(value, getter, args), depth + 1);
      }
    }
  }

  private void walkIterator(Iterator<?> iterator, int depth) {
    int count = 0;
    while (count < MAX_ELEMENTS && Boolean.TRUE.equals(call(iterator, "hasNext"))) {
      walk(call(iterator, "next"), depth + 1);
      ++count;
    }
    if (count < MAX_ELEMENTS) {
      Object beyond = call(iterator, "next");
      if (beyond != null) {
        faults.add(iterator.getClass().getName() + ".next() past the end gave " + beyond);
        walk(beyond, depth + 1);
      }
    }
  }

  /** Destroys everything reached, newest first, then checks the destroyed objects' getters. */
  void destroyAll() {
    for (int i = reached.size() - 1; i >= 0; --i) call(reached.get(i), "destroy");
    for (Object object : reached) {
      for (Method getter : getters(object.getClass())) {
        for (Object[] args : argumentsFor(getter)) {
          Object answer = call(object, getter, args);
          if (!isDefault(answer)) {
            faults.add(getter + " of a destroyed object gave " + answer);
          }
        }
      }
      if (object instanceof Iterator) {
        expectDefault(object, "hasNext");
        expectDefault(object, "next");
      }
      call(object, "destroy"); // a second destroy is harmless
    }
    reached.clear();
    seen.clear();
  }

  private void expectDefault(Object object, String name) {
    Object answer = call(object, name);
    if (!isDefault(answer))
      faults.add(object.getClass().getName() + "." + name + "() gave " + answer);
  }

  private static boolean isDefault(Object answer) {
    if (answer == null) return true;
    if (answer instanceof Optional) return ((Optional<?>) answer).isEmpty();
    if (answer instanceof OptionalLong) return ((OptionalLong) answer).isEmpty();
    if (answer instanceof OptionalInt) return ((OptionalInt) answer).isEmpty();
    if (answer instanceof Boolean) return !(Boolean) answer;
    if (answer instanceof Number) return ((Number) answer).longValue() == 0;
    if (answer instanceof byte[]) return ((byte[]) answer).length == 0;
    return false;
  }

  static boolean isQuor(Class<?> type) { return type.getName().startsWith("quor."); }

  /**
   * The getters of `type`. In the DWARF editor's classes only the get* methods: their
   * other methods build or change the debug information.
   */
  static List<Method> getters(Class<?> type) {
    return GETTERS.computeIfAbsent(type, Walker::findGetters);
  }

  private static List<Method> findGetters(Class<?> type) {
    List<Method> found = new ArrayList<>();
    boolean iterator = Iterator.class.isAssignableFrom(type);
    boolean builder = type.getName().startsWith("quor.dwarf.");
    for (Method method : type.getMethods()) {
      if (Modifier.isStatic(method.getModifiers()) || !isQuor(method.getDeclaringClass())) continue;
      if (method.getReturnType() == void.class) continue;
      // toString describes the Java object through the getters themselves.
      if (method.getName().equals("toString")) continue;
      // A for-each view (elf.Binary.relocations()) walks an iterator getter walked already.
      if (method.getReturnType() == Iterable.class) continue;
      if (builder && !method.getName().startsWith("get")) continue;
      if (iterator && (method.getName().equals("next") || method.getName().equals("hasNext"))) {
        continue;
      }
      if (!Arrays.stream(method.getParameterTypes()).allMatch(Walker::isNumber)) continue;
      found.add(method);
    }
    found.sort((a, b) -> a.toString().compareTo(b.toString())); // the same order every run
    return found;
  }

  private static boolean isNumber(Class<?> type) { return type == int.class || type == long.class; }

  /** Every combination of the boundary values for the getter's arguments. */
  private static List<Object[]> argumentsFor(Method getter) {
    Class<?>[] types = getter.getParameterTypes();
    List<Object[]> all = new ArrayList<>();
    all.add(new Object[types.length]);
    for (int p = 0; p < types.length; ++p) {
      List<Object[]> next = new ArrayList<>();
      for (Object[] partial : all) {
        for (long value : ARGUMENTS) {
          Object[] args = partial.clone();
          args[p] = types[p] == int.class ? (Object) (int) value : (Object) value;
          next.add(args);
        }
      }
      all = next;
    }
    return all;
  }

  private Object call(Object target, String name) {
    try {
      Method method = target.getClass().getMethod(name);
      method.setAccessible(true);
      return call(target, method, new Object[0]);
    } catch (NoSuchMethodException e) {
      faults.add(target.getClass().getName() + " has no " + name + "()");
      return null;
    }
  }

  Object call(Object target, Method method, Object[] args) {
    ++calls;
    try {
      method.setAccessible(true);
      return method.invoke(target, args);
    } catch (InvocationTargetException e) {
      faults.add(method + Arrays.toString(args) + " threw " + e.getCause());
    } catch (ReflectiveOperationException | RuntimeException e) {
      faults.add(method + " cannot be called: " + e);
    }
    return null;
  }
}
