package quor;

import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.reflect.Constructor;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Optional;
import java.util.OptionalInt;
import java.util.OptionalLong;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;
import quor.testing.QuorJar;

/**
 * Every method declared {@code native} in quor.jar, found by reading the jar: it is
 * registered (calling it throws no UnsatisfiedLinkError), and on a destroyed receiver
 * (impl 0) with null, 0 and false arguments it answers its default without crashing
 * the JVM or a JNI warning. Static natives without reference parameters (the version
 * queries) are only called.
 */
class EveryNativeTest {
  @TestFactory
  List<DynamicTest> everyNativeIsRegisteredAndAnswersDefaultsWhenDestroyed() throws Exception {
    List<Class<?>> classes = QuorJar.classes();
    List<DynamicTest> tests = new ArrayList<>();
    for (Class<?> cls : classes) {
      for (Method method : QuorJar.nativeMethods(cls)) {
        tests.add(DynamicTest.dynamicTest(describe(method), () -> check(method, classes)));
      }
    }
    assertFalse(tests.isEmpty(), "no native method found in " + QuorJar.path());
    assertTrue(tests.stream().anyMatch(t -> t.getDisplayName().equals("quor.Utils.getVersion()")),
        "the listing of " + QuorJar.path() + " misses quor.Utils.getVersion()");
    return tests;
  }

  private static String describe(Method m) {
    StringBuilder s = new StringBuilder(m.getDeclaringClass().getName()).append('.')
        .append(m.getName()).append('(');
    Class<?>[] types = m.getParameterTypes();
    for (int i = 0; i < types.length; i++) {
      s.append(i == 0 ? "" : ", ").append(types[i].getSimpleName());
    }
    return s.append(')').toString();
  }

  private static void check(Method method, List<Class<?>> classes) throws Throwable {
    Class<?> declaring = method.getDeclaringClass();
    // Initialised as a first use would, which loads the bridge.
    Class.forName(declaring.getName(), true, declaring.getClassLoader());
    Object[] arguments = defaults(method.getParameterTypes());
    MethodHandles.Lookup lookup = MethodHandles.privateLookupIn(declaring, MethodHandles.lookup());
    Object receiver = null;
    List<Object> call = new ArrayList<>();
    MethodHandle handle;
    if (Modifier.isStatic(method.getModifiers())) {
      handle = lookup.unreflect(method);
    } else {
      // Non-virtual, so that a subclass overriding the native cannot hide it.
      handle = lookup.unreflectSpecial(method, declaring);
      receiver = destroyedInstanceOf(declaring, classes);
      call.add(receiver);
    }
    call.addAll(Arrays.asList(arguments));
    Object result;
    try {
      result = handle.invokeWithArguments(call);
    } catch (UnsatisfiedLinkError e) {
      fail("not registered: " + e);
      return;
    }
    boolean onlyCalled = Modifier.isStatic(method.getModifiers())
        && Arrays.stream(method.getParameterTypes()).allMatch(Class::isPrimitive);
    if (!onlyCalled) {
      String problem = notDefault(method.getReturnType(), receiver, result);
      if (problem != null) {
        fail(problem);
      }
    }
  }

  /** A new object of a concrete class of the jar that is a {@code cls}, with impl 0. */
  private static Object destroyedInstanceOf(Class<?> cls, List<Class<?>> classes)
      throws Exception {
    for (Class<?> candidate : classes) {
      if (cls.isAssignableFrom(candidate) && !Modifier.isAbstract(candidate.getModifiers())) {
        Constructor<?> make;
        try {
          make = candidate.getDeclaredConstructor(long.class);
        } catch (NoSuchMethodException e) {
          continue;
        }
        make.setAccessible(true);
        return make.newInstance(0L);
      }
    }
    throw new AssertionError("no class of the jar is a concrete " + cls.getName()
        + " with a constructor taking one long");
  }

  private static Object[] defaults(Class<?>[] types) {
    Object[] values = new Object[types.length];
    for (int i = 0; i < types.length; i++) {
      values[i] = zero(types[i]);
    }
    return values;
  }

  /** The default of a type: 0 or false for a primitive, null for a reference. */
  private static Object zero(Class<?> type) {
    if (!type.isPrimitive()) {
      return null;
    }
    try {
      return MethodHandles.zero(type).invoke();
    } catch (Throwable e) {
      throw new AssertionError(e);
    }
  }

  /**
   * Null when {@code result} is a default answer for a {@code type} result: 0 or false,
   * null, an empty Optional, OptionalLong or OptionalInt (never null), or for a result
   * type that the receiver is (a setter returning its receiver) the receiver itself.
   */
  private static String notDefault(Class<?> type, Object receiver, Object result) {
    if (type == void.class) {
      return null;
    }
    if (type.isPrimitive()) {
      return result.equals(zero(type)) ? null : "returned " + result + " instead of 0";
    }
    for (Object empty : new Object[] {Optional.empty(), OptionalLong.empty(), OptionalInt.empty()}) {
      if (type == empty.getClass()) {
        return empty.equals(result) ? null : "returned " + result + " instead of " + empty;
      }
    }
    if (result == null) {
      return null;
    }
    if (result == receiver && type.isInstance(receiver)) {
      return null;
    }
    return "returned " + result + " instead of null";
  }
}
