// The Java methods the host runs: those the bridge calls, of the JDK, ghidra.util.Msg
// and the bridge's own classes (constructors, enum valueOf).
#include <cstdarg>
#include <map>
#include <memory>
#include <mutex>

#include "state.hpp"

namespace jni_host {
namespace {

// Each entry's address is its method ID, so entries are appended and not removed. The unique_ptr
// keeps that address fixed when the vector grows.
std::vector<std::unique_ptr<HostMethod>> methods;

// Names and signatures are in JNI form and are compared as exact text. An inherited method needs a
// row only under the class that declares it.
struct KnownMethod {
  const char* cls;
  const char* name;
  const char* signature;
  bool is_static;
};

// The Java methods the host runs.
constexpr KnownMethod kKnownMethods[] = {
    {"java/lang/Class", "getClassLoader", "()Ljava/lang/ClassLoader;", false},
    {"java/lang/ClassLoader", "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;", false},
    {"java/lang/Enum", "ordinal", "()I", false},
    {"java/lang/Throwable", "toString", "()Ljava/lang/String;", false},
    {"java/util/List", "size", "()I", false},
    {"java/util/List", "get", "(I)Ljava/lang/Object;", false},
    {"java/util/Optional", "of", "(Ljava/lang/Object;)Ljava/util/Optional;", true},
    {"java/util/Optional", "empty", "()Ljava/util/Optional;", true},
    {"java/util/OptionalLong", "of", "(J)Ljava/util/OptionalLong;", true},
    {"java/util/OptionalLong", "empty", "()Ljava/util/OptionalLong;", true},
    {"java/util/OptionalInt", "of", "(I)Ljava/util/OptionalInt;", true},
    {"java/util/OptionalInt", "empty", "()Ljava/util/OptionalInt;", true},
    {"ghidra/util/Msg", "trace", "(Ljava/lang/Object;Ljava/lang/Object;)V", true},
    {"ghidra/util/Msg", "debug", "(Ljava/lang/Object;Ljava/lang/Object;)V", true},
    {"ghidra/util/Msg", "info", "(Ljava/lang/Object;Ljava/lang/Object;)V", true},
    {"ghidra/util/Msg", "warn", "(Ljava/lang/Object;Ljava/lang/Object;)V", true},
    {"ghidra/util/Msg", "error", "(Ljava/lang/Object;Ljava/lang/Object;)V", true},
};

}  // namespace

// Walks from cls up through super, so a class that extends java/lang/Enum finds ordinal in Enum's
// row. Name, signature and static flag must all match. cls must not be null, as its name is read
// after the loop.
bool method_exists(const HostClass* cls, const std::string& name, const std::string& signature,
                   bool is_static) {
  for (const HostClass* c = cls; c != nullptr; c = c->super) {
    for (const KnownMethod& m : kKnownMethods) {
      if (c->name == m.cls && name == m.name && signature == m.signature &&
          is_static == m.is_static) {
        return true;
      }
    }
  }
  // rfind at position 0 tests the prefix only. For a quor class, each constructor signature that
  // ends in V is accepted, from "()V" up.
  if (cls->name.rfind("quor/", 0) != 0) return false;
  // A quor class's constructors, and an enum's valueOf.
  if (!is_static && name == "<init>") return signature.size() > 2 && signature.back() == 'V';
  // For a class quor/X the signature has to be (Ljava/lang/String;)Lquor/X; since valueOf returns
  // the enum's own type.
  return is_static && name == "valueOf" && signature == "(Ljava/lang/String;)L" + cls->name + ";";
}

namespace {

// Reduces each parameter to one letter, with classes and arrays both as L.
// "(J[BLjava/lang/String;I)V" gives J, L, L, I. The signature must be well formed, with a ';'
// after each class name.
std::vector<char> parameter_kinds(const std::string& signature) {
  std::vector<char> kinds;
  for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i) {
    const size_t start = i;
    while (signature[i] == '[') ++i;
    if (signature[i] == 'L') i = signature.find(';', i);
    // i has moved past start for an array or a class name, which marks a reference. The
    // signature[start] test covers a class name on its own terms, and a primitive keeps its
    // letter.
    kinds.push_back(i != start || signature[start] == 'L' ? 'L' : signature[start]);
  }
  return kinds;
}

}  // namespace

// A va_list carries no types, so the signature alone tells how to read each argument, in order.
// References are resolved here, so run_method works on Objects and not on JNI references.
std::vector<Arg> read_args(const std::string& signature, va_list args, const char* function) {
  std::vector<Arg> out;
  for (char kind : parameter_kinds(signature)) {
    Arg arg{kind};
    switch (kind) {
      case 'J': arg.number = va_arg(args, jlong); break;
      case 'L': arg.object = resolve(va_arg(args, jobject), function); break;
      case 'F':
      // A float arrives as a double in variadic arguments. The value is not kept, but it has to be
      // read for the next argument to come from the right place.
      case 'D': (void)va_arg(args, double); break;
      default: arg.number = va_arg(args, int); break;  // promoted
    }
    out.push_back(arg);
  }
  return out;
}

// Compares addresses and does not follow id, so a foreign pointer is reported without being read.
// Callers must handle the null.
HostMethod* method_of(jmethodID id, const char* function) {
  for (const auto& m : methods) {
    if (reinterpret_cast<jmethodID>(m.get()) == id) return m.get();
  }
  fault(std::string(function) + ": not a method ID of this host");
  return nullptr;
}

namespace {

// The empty Optional of each kind: one object, as the JDK has.
Object* optional_empty(const HostClass* cls) {
  // Keyed by class, as Optional, OptionalLong and OptionalInt each have an empty object of their
  // own.
  static std::map<const HostClass*, Object*> empty_optionals;
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  // The first request for a class inserts a null, which is filled under the same lock, so two
  // threads cannot make two empties.
  Object*& empty = empty_optionals[cls];
  if (empty == nullptr) empty = allocate(cls);
  return empty;
}

}  // namespace

// Picks the code by method name. The result starts as a null reference, and stays so when a branch
// raises a Java exception. self is null for constructors and static methods; for the others the
// caller has checked it.
Arg run_method(ThreadState& state, const HostMethod& m, Object* self,
               const std::vector<Arg>& args) {
  const std::string& cls = m.cls->name;
  Arg result{'L'};
  if (m.name == "<init>") {
    Object* made = allocate(m.cls);
    // A constructor with one long sets the field "impl", which GetLongField can then read, and
    // gives the object a wrapper id. Other constructors keep their arguments' numbers in signature
    // order.
    if (m.signature == "(J)V") {
      made->fields["impl"] = args[0].number;
      std::lock_guard<std::recursive_mutex> lock(model_mutex());
      made->id = take_wrapper_id();
    } else {
      for (const Arg& a : args) made->constructor_args.push_back(a.number);
    }
    result.object = made;
  } else if (m.name == "getClassLoader") {
    // One loader serves all classes, so repeated calls give the same object.
    static Object* const loader = allocate(find_class("java/lang/ClassLoader"));
    result.object = loader;
  } else if (m.name == "loadClass") {
    std::string name = args[0].object ? utf8_of(args[0].object->text) : "";
    // loadClass takes dotted names while find_class is given slashes: quor.Utils becomes
    // quor/Utils.
    for (char& c : name) {
      if (c == '.') c = '/';
    }
    const HostClass* found = find_class(name);
    if (found == nullptr) {
      raise(state, "java/lang/ClassNotFoundException", name);
    } else {
      result.object = found->mirror;
    }
  } else if (m.name == "toString") {
    // Follows Throwable.toString: class java/lang/X with text t gives "java.lang.X: t".
    std::string dotted = self->cls->name;
    for (char& c : dotted) {
      if (c == '/') c = '.';
    }
    result.object = new_string(dotted + ": " + utf8_of(self->text));
  } else if (m.name == "ordinal") {
    result.kind = 'I';
    result.number = self->ordinal;
    if (self->ordinal < 0) fault("Enum.ordinal of a constant whose ordinal the host does not know");
  } else if (m.name == "size") {
    result.kind = 'I';
    result.number = static_cast<jlong>(self->elements.size());
  } else if (m.name == "get") {
    // In a list of three, 0 to 2 are valid, while -1 and 3 raise.
    if (args[0].number < 0 || static_cast<size_t>(args[0].number) >= self->elements.size()) {
      raise(state, "java/lang/IndexOutOfBoundsException", std::to_string(args[0].number));
    } else {
      result.object = self->elements[static_cast<size_t>(args[0].number)];
    }
  } else if (m.name == "empty") {
    result.object = optional_empty(m.cls);
  } else if (m.name == "of") {
    // The class test is needed because OptionalLong.of and OptionalInt.of also arrive here, and
    // their argument has a number and no object.
    if (cls == "java/util/Optional" && args[0].object == nullptr) {
      raise(state, "java/lang/NullPointerException", "Optional.of(null)");
    } else {
      Object* made = allocate(m.cls);
      made->present = true;
      made->value = args[0].object;
      made->number = args[0].number;
      result.object = made;
    }
  } else if (m.name == "valueOf") {
    if (args[0].object == nullptr) {
      raise(state, "java/lang/NullPointerException", "valueOf(null)");
    } else {
      result.object = enum_constant(m.cls, utf8_of(args[0].object->text));
    }
  } else if (cls == "ghidra/util/Msg") {
    // The five Msg levels share this branch, with the method name as the level, as in "log warn
    // origin: text".
    result.kind = 'V';
    const std::string origin = args[0].object ? utf8_of(args[0].object->text) : "null";
    const std::string text = args[1].object ? utf8_of(args[1].object->text) : "null";
    say("  log " + m.name + " " + origin + ": " + text);
  } else {
    // Reached when kKnownMethods has a row without a branch here, so the two must be extended
    // together.
    fault("the host has no code for " + cls + "." + m.name + m.signature);
  }
  return result;
}

// Each call appends an entry, so looking up one method twice gives two IDs, and both stay valid.
// Whether the method exists is for the caller to check first.
jmethodID new_method_id(const HostClass* cls, const std::string& name, const std::string& signature,
                        bool is_static) {
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  methods.push_back(std::make_unique<HostMethod>(HostMethod{cls, name, signature, is_static}));
  return reinterpret_cast<jmethodID>(methods.back().get());
}

}  // namespace jni_host
