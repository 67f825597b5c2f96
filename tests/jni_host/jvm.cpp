#include "jvm.hpp"

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "slots.hpp"

namespace jni_host {
namespace {

// ---------------------------------------------------------------------------
// Output

std::mutex output_mutex;
std::vector<std::pair<std::string, std::string>> replacements;
int fault_count = 0;

std::string replaced(std::string line) {
  for (const auto& [from, to] : replacements) {
    for (size_t at = line.find(from); at != std::string::npos;
         at = line.find(from, at + to.size())) {
      line.replace(at, from.size(), to);
    }
  }
  return line;
}

[[noreturn]] void trap(const char* table, const char* slot) {
  std::printf("TRAP: %s slot %s is not implemented by the host\n", table, slot);
  std::fflush(stdout);
  std::fprintf(stderr, "jni_host: the bridge called %s->%s, which the host does not implement\n",
               table, slot);
  std::_Exit(3);
}

// ---------------------------------------------------------------------------
// Objects, classes, references

struct ThreadState;

struct Ref {
  Object* target = nullptr;
  bool global = false;
  bool live = true;
  ThreadState* owner = nullptr;  // a local reference's thread
};

struct ThreadState {
  JNIEnv env;  // first: a JNIEnv* is the address of its ThreadState
  Object* pending = nullptr;
  std::vector<std::vector<Ref*>> frames{1};  // the outermost frame lives until detach
};

std::recursive_mutex model_mutex;
std::vector<std::unique_ptr<Object>> objects;
std::vector<std::unique_ptr<Ref>> refs;
std::unordered_set<const Ref*> known_refs;
std::map<std::string, std::unique_ptr<HostClass>> classes;
std::map<std::pair<const HostClass*, std::string>, Object*> enum_constants;
std::vector<std::unique_ptr<ThreadState>> threads;
std::vector<Row> registered;
std::vector<std::string> unregistered_classes;
int next_wrapper_id = 1;
size_t peak_local_count = 0;
Object* class_loader = nullptr;
std::map<const HostClass*, Object*> empty_optionals;

thread_local ThreadState* current_thread = nullptr;
constexpr size_t kLocalCapacity = 16;

std::set<std::string>& missing_classes() {
  static std::set<std::string> names;
  return names;
}

// What the host knows of Java's class hierarchy: the superclasses of the bridge's
// classes that inherit natives, and of the JDK classes the host makes.
const std::map<std::string, std::string>& superclasses() {
  static const std::map<std::string, std::string> table = {
      {"quor/elf/Binary", "quor/generic/Binary"},
      {"quor/pe/Binary", "quor/generic/Binary"},
      {"quor/macho/Binary", "quor/generic/Binary"},
      {"quor/elf/Relocation", "quor/generic/Relocation"},
      {"quor/pe/RuntimeFunctionX64", "quor/pe/ExceptionInfo"},
      {"quor/pe/RuntimeFunctionAArch64", "quor/pe/ExceptionInfo"},
      {"quor/pe/aarch64/UnpackedFunction", "quor/pe/RuntimeFunctionAArch64"},
      {"quor/pe/aarch64/PackedFunction", "quor/pe/RuntimeFunctionAArch64"},
      {"quor/pe/CHPEMetadataARM64", "quor/pe/CHPEMetadata"},
      {"quor/pe/CHPEMetadataX86", "quor/pe/CHPEMetadata"},
      {"quor/dwarf/editor/StructType", "quor/dwarf/editor/Type"},
      {"quor/dwarf/editor/FunctionType", "quor/dwarf/editor/Type"},
      {"quor/dwarf/editor/ArrayType", "quor/dwarf/editor/Type"},
      {"quor/dwarf/editor/PointerType", "quor/dwarf/editor/Type"},
      {"quor/dwarf/editor/TypeDef", "quor/dwarf/editor/Type"},
      {"quor/dwarf/editor/EnumType", "quor/dwarf/editor/Type"},
      {"quor/dwarf/editor/BaseType", "quor/dwarf/editor/Type"},
      {"java/util/ArrayList", "java/util/List"},
  };
  return table;
}

bool class_exists(const std::string& name) {
  static const char* const kJdk[] = {
      "java/lang/Object",       "java/lang/Class",       "java/lang/ClassLoader",
      "java/lang/String",       "java/lang/Enum",        "java/lang/Throwable",
      "java/util/List",         "java/util/ArrayList",   "java/util/Optional",
      "java/util/OptionalLong", "java/util/OptionalInt", "ghidra/util/Msg",
  };
  for (const char* known : kJdk) {
    if (name == known) return true;
  }
  // Thrown by the host itself.
  auto ends_with = [&name](std::string_view end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (name.rfind("java/lang/", 0) == 0 && (ends_with("Error") || ends_with("Exception"))) {
    return true;
  }
  if (name == "[B") return true;
  return name.rfind("quor/", 0) == 0 && name.find('.') == std::string::npos &&
         name.find("//") == std::string::npos && name.back() != '/';
}

ThreadState& state_of(JNIEnv* env, const char* function) {
  auto* state = reinterpret_cast<ThreadState*>(env);
  if (state == nullptr || state != current_thread) {
    fault(std::string(function) + ": called with the JNIEnv of another thread");
    if (current_thread == nullptr) trap("JNIEnv", function);
    return *current_thread;
  }
  return *state;
}

// Every function but those the JNI lets run with an exception pending checks this.
ThreadState& checked(JNIEnv* env, const char* function) {
  ThreadState& state = state_of(env, function);
  if (state.pending != nullptr) {
    fault(std::string(function) + ": called with " + state.pending->cls->name + " pending");
  }
  return state;
}

Object* allocate(const HostClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  objects.push_back(std::make_unique<Object>());
  objects.back()->cls = cls;
  return objects.back().get();
}

jobject make_ref(Object* object, bool global) {
  if (object == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  refs.push_back(std::make_unique<Ref>());
  Ref* ref = refs.back().get();
  ref->target = object;
  ref->global = global;
  known_refs.insert(ref);
  if (!global) {
    ref->owner = current_thread;
    auto& frame = current_thread->frames.back();
    frame.push_back(ref);
    size_t live = 0;
    for (const Ref* r : frame) live += r->live ? 1 : 0;
    if (live > peak_local_count) peak_local_count = live;
    // The JNI guarantees a native 16 local references without EnsureLocalCapacity,
    // which the bridge never calls: more means a loop that keeps its references.
    if (live == kLocalCapacity + 1) {
      fault("more than " + std::to_string(kLocalCapacity) + " local references alive in one call");
    }
  }
  return reinterpret_cast<jobject>(ref);
}

void raise(ThreadState& state, const char* cls, const std::string& message) {
  Object* throwable = allocate(find_class(cls));
  throwable->text = u"";
  state.pending = throwable;
  say("  exception " + std::string(cls) + ": " + message);
}

std::string describe_value(const Object* object) {
  return object == nullptr ? "null" : object->cls->name;
}

// ---------------------------------------------------------------------------
// Modified UTF-8 and UTF-16

bool decode_modified_utf8(const char* bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  while (*p != 0) {
    if (p[0] < 0x80) {
      out.push_back(p[0]);
      p += 1;
    } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      out.push_back(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
      p += 2;
    } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      out.push_back(
          static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
      p += 3;
    } else {
      return false;  // four-byte forms are UTF-8, not modified UTF-8
    }
  }
  return true;
}

}  // namespace

// The host converts text itself, not through the bridge's conversions: it checks them.
std::u16string utf16_of(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
}

namespace {

// ---------------------------------------------------------------------------
// Methods and fields

struct HostMethod {
  const HostClass* cls;
  std::string name;
  std::string signature;
  bool is_static;
};

struct HostField {
  const HostClass* cls;
  std::string name;
};

std::vector<std::unique_ptr<HostMethod>> methods;
std::vector<std::unique_ptr<HostField>> fields_made;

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
  if (cls->name.rfind("quor/", 0) != 0) return false;
  // A quor class's constructors, and an enum's valueOf.
  if (!is_static && name == "<init>") return signature.size() > 2 && signature.back() == 'V';
  return is_static && name == "valueOf" && signature == "(Ljava/lang/String;)L" + cls->name + ";";
}

// One argument of a method call, as read from the va_list by its descriptor.
struct Arg {
  char kind;
  jlong number = 0;
  Object* object = nullptr;
};

std::vector<char> parameter_kinds(const std::string& signature) {
  std::vector<char> kinds;
  for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i) {
    const size_t start = i;
    while (signature[i] == '[') ++i;
    if (signature[i] == 'L') i = signature.find(';', i);
    kinds.push_back(i != start || signature[start] == 'L' ? 'L' : signature[start]);
  }
  return kinds;
}

std::vector<Arg> read_args(const std::string& signature, va_list args, const char* function) {
  std::vector<Arg> out;
  for (char kind : parameter_kinds(signature)) {
    Arg arg{kind};
    switch (kind) {
      case 'J': arg.number = va_arg(args, jlong); break;
      case 'L': arg.object = resolve(va_arg(args, jobject), function); break;
      case 'F':
      case 'D': (void)va_arg(args, double); break;
      default: arg.number = va_arg(args, int); break;  // promoted
    }
    out.push_back(arg);
  }
  return out;
}

HostMethod* method_of(jmethodID id, const char* function) {
  for (const auto& m : methods) {
    if (reinterpret_cast<jmethodID>(m.get()) == id) return m.get();
  }
  fault(std::string(function) + ": not a method ID of this host");
  return nullptr;
}

Object* optional_empty(const HostClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  Object*& empty = empty_optionals[cls];
  if (empty == nullptr) empty = allocate(cls);
  return empty;
}

// Runs a Java method the host knows; `self` is null for a static one.
Arg run_method(ThreadState& state, const HostMethod& m, Object* self,
               const std::vector<Arg>& args) {
  const std::string& cls = m.cls->name;
  Arg result{'L'};
  if (m.name == "<init>") {
    Object* made = allocate(m.cls);
    if (m.signature == "(J)V") {
      made->fields["impl"] = args[0].number;
      std::lock_guard<std::recursive_mutex> lock(model_mutex);
      made->id = next_wrapper_id++;
    } else {
      for (const Arg& a : args) made->constructor_args.push_back(a.number);
    }
    result.object = made;
  } else if (m.name == "getClassLoader") {
    result.object = class_loader;
  } else if (m.name == "loadClass") {
    std::string name = args[0].object ? utf8_of(args[0].object->text) : "";
    for (char& c : name) {
      if (c == '.') c = '/';
    }
    const HostClass* found = find_class(name);
    if (found == nullptr) {
      raise(state, "java/lang/ClassNotFoundException", name);
    } else {
      result.object = found->mirror;
    }
  } else if (m.name == "ordinal") {
    result.kind = 'I';
    result.number = self->ordinal;
    if (self->ordinal < 0) fault("Enum.ordinal of a constant whose ordinal the host does not know");
  } else if (m.name == "size") {
    result.kind = 'I';
    result.number = static_cast<jlong>(self->elements.size());
  } else if (m.name == "get") {
    if (args[0].number < 0 || static_cast<size_t>(args[0].number) >= self->elements.size()) {
      raise(state, "java/lang/IndexOutOfBoundsException", std::to_string(args[0].number));
    } else {
      result.object = self->elements[static_cast<size_t>(args[0].number)];
    }
  } else if (m.name == "empty") {
    result.object = optional_empty(m.cls);
  } else if (m.name == "of") {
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
    result.kind = 'V';
    const std::string origin = args[0].object ? utf8_of(args[0].object->text) : "null";
    const std::string text = args[1].object ? utf8_of(args[1].object->text) : "null";
    say("  log " + m.name + " " + origin + ": " + text);
  } else {
    fault("the host has no code for " + cls + "." + m.name + m.signature);
  }
  return result;
}

Arg call(JNIEnv* env, jobject receiver, jmethodID id, va_list args, bool is_static, char kind,
         const char* function) {
  ThreadState& state = checked(env, function);
  HostMethod* m = method_of(id, function);
  if (m == nullptr) return Arg{kind};
  if (m->is_static != is_static)
    fault(std::string(function) + ": " + m->name + " has the other kind");
  const char result_kind =
      m->signature.back() == 'V' ? 'V' : m->signature[m->signature.find(')') + 1];
  const char expected = (result_kind == 'L' || result_kind == '[') ? 'L' : result_kind;
  if (expected != kind) fault(std::string(function) + " on " + m->name + m->signature);
  Object* self = resolve(receiver, function);
  if (is_static) {
    if (self == nullptr || self->as_class == nullptr)
      fault(std::string(function) + ": not a class");
    self = nullptr;
  } else if (self == nullptr) {
    raise(state, "java/lang/NullPointerException", m->name + " on null");
    return Arg{kind};
  } else if (!is_instance(self, m->cls)) {
    fault(std::string(function) + ": " + m->name + " on a " + describe_value(self));
    return Arg{kind};
  }
  return run_method(state, *m, self, read_args(m->signature, args, function));
}

// ---------------------------------------------------------------------------
// The native interface

jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  ThreadState& state = checked(env, "FindClass");
  const HostClass* cls = name ? find_class(name) : nullptr;
  if (cls == nullptr) {
    raise(state, "java/lang/NoClassDefFoundError", name ? name : "null");
    return nullptr;
  }
  return static_cast<jclass>(make_ref(cls->mirror, false));
}

jboolean JNICALL ExceptionCheck(JNIEnv* env) {
  return state_of(env, "ExceptionCheck").pending != nullptr ? JNI_TRUE : JNI_FALSE;
}

void JNICALL ExceptionClear(JNIEnv* env) { state_of(env, "ExceptionClear").pending = nullptr; }

jobject JNICALL NewGlobalRef(JNIEnv* env, jobject ref) {
  checked(env, "NewGlobalRef");
  return make_ref(resolve(ref, "NewGlobalRef"), true);
}

jobject JNICALL NewLocalRef(JNIEnv* env, jobject ref) {
  checked(env, "NewLocalRef");
  return make_ref(resolve(ref, "NewLocalRef"), false);
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject ref) {
  ThreadState& state = state_of(env, "DeleteLocalRef");
  if (ref == nullptr) return;
  resolve(ref, "DeleteLocalRef");
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  auto* cell = reinterpret_cast<Ref*>(ref);
  if (!known_refs.count(cell) || !cell->live) return;  // resolve() said so
  if (cell->global) {
    fault("DeleteLocalRef of a global reference");
  } else if (cell->owner != &state) {
    fault("DeleteLocalRef of another thread's local reference");
  } else {
    cell->live = false;
  }
}

jobject JNICALL NewObjectV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  ThreadState& state = checked(env, "NewObjectV");
  HostMethod* m = method_of(id, "NewObjectV");
  Object* cls_object = resolve(cls, "NewObjectV");
  if (m == nullptr || cls_object == nullptr || cls_object->as_class != m->cls ||
      m->name != "<init>") {
    fault("NewObjectV: not a constructor of the class given");
    return nullptr;
  }
  Arg made = run_method(state, *m, nullptr, read_args(m->signature, args, "NewObjectV"));
  return make_ref(made.object, false);
}

jboolean JNICALL IsInstanceOf(JNIEnv* env, jobject object, jclass cls) {
  checked(env, "IsInstanceOf");
  Object* o = resolve(object, "IsInstanceOf");
  Object* c = resolve(cls, "IsInstanceOf");
  if (c == nullptr || c->as_class == nullptr) {
    fault("IsInstanceOf: not a class");
    return JNI_FALSE;
  }
  return o == nullptr || is_instance(o, c->as_class) ? JNI_TRUE : JNI_FALSE;
}

jmethodID lookup_method(JNIEnv* env, jclass cls, const char* name, const char* signature,
                        bool is_static, const char* function) {
  ThreadState& state = checked(env, function);
  Object* c = resolve(cls, function);
  if (c == nullptr || c->as_class == nullptr || name == nullptr || signature == nullptr) {
    fault(std::string(function) + ": not a class, or a null name");
    return nullptr;
  }
  if (!method_exists(c->as_class, name, signature, is_static)) {
    raise(state, "java/lang/NoSuchMethodError", c->as_class->name + "." + name + signature);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  methods.push_back(
      std::make_unique<HostMethod>(HostMethod{c->as_class, name, signature, is_static}));
  return reinterpret_cast<jmethodID>(methods.back().get());
}

jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  return lookup_method(env, cls, name, signature, false, "GetMethodID");
}

jmethodID JNICALL GetStaticMethodID(JNIEnv* env, jclass cls, const char* name,
                                    const char* signature) {
  return lookup_method(env, cls, name, signature, true, "GetStaticMethodID");
}

jobject JNICALL CallObjectMethodV(JNIEnv* env, jobject object, jmethodID id, va_list args) {
  return make_ref(call(env, object, id, args, false, 'L', "CallObjectMethodV").object, false);
}

jint JNICALL CallIntMethodV(JNIEnv* env, jobject object, jmethodID id, va_list args) {
  return static_cast<jint>(call(env, object, id, args, false, 'I', "CallIntMethodV").number);
}

jobject JNICALL CallStaticObjectMethodV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  return make_ref(call(env, cls, id, args, true, 'L', "CallStaticObjectMethodV").object, false);
}

void JNICALL CallStaticVoidMethodV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  call(env, cls, id, args, true, 'V', "CallStaticVoidMethodV");
}

jfieldID JNICALL GetFieldID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  ThreadState& state = checked(env, "GetFieldID");
  Object* c = resolve(cls, "GetFieldID");
  if (c == nullptr || c->as_class == nullptr || name == nullptr || signature == nullptr) {
    fault("GetFieldID: not a class, or a null name");
    return nullptr;
  }
  // The host's objects hold long fields only, and only quor classes have fields.
  if (std::string(signature) != "J" || c->as_class->name.rfind("quor/", 0) != 0) {
    raise(state, "java/lang/NoSuchFieldError", c->as_class->name + "." + name);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  fields_made.push_back(std::make_unique<HostField>(HostField{c->as_class, name}));
  return reinterpret_cast<jfieldID>(fields_made.back().get());
}

HostField* field_of(jfieldID id, const char* function) {
  for (const auto& f : fields_made) {
    if (reinterpret_cast<jfieldID>(f.get()) == id) return f.get();
  }
  fault(std::string(function) + ": not a field ID of this host");
  return nullptr;
}

Object* field_holder(JNIEnv* env, jobject object, jfieldID id, const char* function,
                     HostField** field) {
  checked(env, function);
  *field = field_of(id, function);
  Object* o = resolve(object, function);
  if (*field == nullptr) return nullptr;
  if (o == nullptr || !is_instance(o, (*field)->cls)) {
    fault(std::string(function) + ": field " + (*field)->cls->name + "." + (*field)->name +
          " of a " + describe_value(o));
    return nullptr;
  }
  return o;
}

jlong JNICALL GetLongField(JNIEnv* env, jobject object, jfieldID id) {
  HostField* field = nullptr;
  Object* o = field_holder(env, object, id, "GetLongField", &field);
  if (o == nullptr) return 0;
  auto found = o->fields.find(field->name);
  return found == o->fields.end() ? 0 : found->second;
}

void JNICALL SetLongField(JNIEnv* env, jobject object, jfieldID id, jlong value) {
  HostField* field = nullptr;
  Object* o = field_holder(env, object, id, "SetLongField", &field);
  if (o != nullptr) o->fields[field->name] = value;
}

Object* string_of(JNIEnv* env, jstring text, const char* function) {
  checked(env, function);
  Object* o = resolve(text, function);
  if (o == nullptr || o->cls->name != "java/lang/String") {
    fault(std::string(function) + ": not a String but " + describe_value(o));
    return nullptr;
  }
  return o;
}

jstring JNICALL NewString(JNIEnv* env, const jchar* chars, jsize length) {
  checked(env, "NewString");
  if (length < 0 || (length > 0 && chars == nullptr)) {
    fault("NewString: a negative length or null characters");
    return nullptr;
  }
  Object* made = allocate(find_class("java/lang/String"));
  for (jsize i = 0; i < length; ++i) made->text.push_back(static_cast<char16_t>(chars[i]));
  return static_cast<jstring>(make_ref(made, false));
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* bytes) {
  checked(env, "NewStringUTF");
  if (bytes == nullptr) return nullptr;
  Object* made = allocate(find_class("java/lang/String"));
  if (!decode_modified_utf8(bytes, made->text)) {
    fault("NewStringUTF: not modified UTF-8");
    return nullptr;
  }
  return static_cast<jstring>(make_ref(made, false));
}

jsize JNICALL GetStringLength(JNIEnv* env, jstring text) {
  Object* o = string_of(env, text, "GetStringLength");
  return o ? static_cast<jsize>(o->text.size()) : 0;
}

void JNICALL GetStringRegion(JNIEnv* env, jstring text, jsize start, jsize length, jchar* out) {
  Object* o = string_of(env, text, "GetStringRegion");
  if (o == nullptr) return;
  if (start < 0 || length < 0 ||
      static_cast<size_t>(start) + static_cast<size_t>(length) > o->text.size()) {
    raise(*current_thread, "java/lang/StringIndexOutOfBoundsException", "GetStringRegion");
    return;
  }
  for (jsize i = 0; i < length; ++i) out[i] = o->text[static_cast<size_t>(start + i)];
}

jbyteArray JNICALL NewByteArray(JNIEnv* env, jsize length) {
  ThreadState& state = checked(env, "NewByteArray");
  if (length < 0) {
    raise(state, "java/lang/NegativeArraySizeException", std::to_string(length));
    return nullptr;
  }
  Object* made = allocate(find_class("[B"));
  made->bytes.assign(static_cast<size_t>(length), 0);
  return static_cast<jbyteArray>(make_ref(made, false));
}

void JNICALL SetByteArrayRegion(JNIEnv* env, jbyteArray array, jsize start, jsize length,
                                const jbyte* bytes) {
  ThreadState& state = checked(env, "SetByteArrayRegion");
  Object* o = resolve(array, "SetByteArrayRegion");
  if (o == nullptr || o->cls->name != "[B") {
    fault("SetByteArrayRegion: not a byte[] but " + describe_value(o));
    return;
  }
  if (start < 0 || length < 0 ||
      static_cast<size_t>(start) + static_cast<size_t>(length) > o->bytes.size()) {
    raise(state, "java/lang/ArrayIndexOutOfBoundsException", "SetByteArrayRegion");
    return;
  }
  std::memcpy(o->bytes.data() + start, bytes, static_cast<size_t>(length));
}

jint JNICALL RegisterNatives(JNIEnv* env, jclass cls, const JNINativeMethod* table, jint count) {
  checked(env, "RegisterNatives");
  Object* c = resolve(cls, "RegisterNatives");
  if (c == nullptr || c->as_class == nullptr || count < 0 || (count > 0 && table == nullptr)) {
    fault("RegisterNatives: not a class, or no table");
    return JNI_ERR;
  }
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  for (jint i = 0; i < count; ++i) {
    if (table[i].name == nullptr || table[i].signature == nullptr || table[i].fnPtr == nullptr) {
      fault("RegisterNatives: a row without name, signature or function");
      return JNI_ERR;
    }
    registered.push_back({c->as_class->name, table[i].name, table[i].signature, table[i].fnPtr});
  }
  return JNI_OK;
}

jint JNICALL UnregisterNatives(JNIEnv* env, jclass cls) {
  checked(env, "UnregisterNatives");
  Object* c = resolve(cls, "UnregisterNatives");
  if (c == nullptr || c->as_class == nullptr) return JNI_ERR;
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  unregistered_classes.push_back(c->as_class->name);
  return JNI_OK;
}

// ---------------------------------------------------------------------------
// The invocation interface

ThreadState* attach_thread() {
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  threads.push_back(std::make_unique<ThreadState>());
  ThreadState* state = threads.back().get();
  state->env.functions = nullptr;  // set by the caller
  return state;
}

JNINativeInterface_& native_table();

jint JNICALL GetEnv(JavaVM*, void** out, jint version) {
  if (version != JNI_VERSION_1_1 && version != JNI_VERSION_1_2 && version != JNI_VERSION_1_4 &&
      version != JNI_VERSION_1_6 && version != JNI_VERSION_1_8) {
    *out = nullptr;
    return JNI_EVERSION;
  }
  *out = current_thread ? &current_thread->env : nullptr;
  return current_thread ? JNI_OK : JNI_EDETACHED;
}

jint attach(void** out, const char* how) {
  if (current_thread == nullptr) {
    current_thread = attach_thread();
    current_thread->env.functions = &native_table();
    say(std::string("  vm: ") + how + " attached a thread");
  }
  *out = &current_thread->env;
  return JNI_OK;
}

jint JNICALL AttachCurrentThread(JavaVM*, void** out, void*) {
  return attach(out, "AttachCurrentThread");
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM*, void** out, void*) {
  return attach(out, "AttachCurrentThreadAsDaemon");
}

jint JNICALL DetachCurrentThread(JavaVM*) {
  if (current_thread == nullptr) return JNI_EDETACHED;
  if (current_thread->frames.size() > 1) fault("DetachCurrentThread inside a native call");
  for (Ref* ref : current_thread->frames.front()) ref->live = false;
  current_thread = nullptr;
  say("  vm: DetachCurrentThread");
  return JNI_OK;
}

// ---------------------------------------------------------------------------
// The tables: a trap in every slot, then the functions the host implements.

#define JNI_HOST_COUNT(name) +1
constexpr size_t kNativeSlots = 0 JNI_HOST_NATIVE_SLOTS(JNI_HOST_COUNT);
constexpr size_t kInvokeSlots = 0 JNI_HOST_INVOKE_SLOTS(JNI_HOST_COUNT);
#undef JNI_HOST_COUNT
static_assert(kNativeSlots * sizeof(void*) == sizeof(JNINativeInterface_),
              "the slot list names every slot of the native interface once");
static_assert(kInvokeSlots * sizeof(void*) == sizeof(JNIInvokeInterface_),
              "the slot list names every slot of the invocation interface once");

std::array<const char*, kNativeSlots> native_slot_names;
std::array<const char*, kInvokeSlots> invoke_slot_names;

using Trap = void(JNICALL*)();
constexpr char kNativeInterface[] = "JNIEnv";
constexpr char kInvokeInterface[] = "JavaVM";

template <const auto& kNames, const char* kTable, size_t kSlot>
void JNICALL trap_of_slot() {
  trap(kTable, kNames[kSlot]);
}

template <const auto& kNames, const char* kTable, size_t... kSlots>
std::array<Trap, sizeof...(kSlots)> traps(std::index_sequence<kSlots...>) {
  return {&trap_of_slot<kNames, kTable, kSlots>...};
}

/// A table with the trap of its slot in every slot.
template <class Table, const auto& kNames, const char* kTable>
Table trapped_table() {
  constexpr size_t kSlots = std::tuple_size_v<std::remove_reference_t<decltype(kNames)>>;
  static_assert(sizeof(Table) == kSlots * sizeof(Trap), "one trap per slot");
  const auto all = traps<kNames, kTable>(std::make_index_sequence<kSlots>());
  Table table;
  std::memcpy(&table, all.data(), sizeof(Table));
  return table;
}

JNINativeInterface_ make_native_table() {
#define JNI_HOST_NAME(name) \
  native_slot_names[offsetof(JNINativeInterface_, name) / sizeof(void*)] = #name;
  JNI_HOST_NATIVE_SLOTS(JNI_HOST_NAME)
#undef JNI_HOST_NAME
  auto table = trapped_table<JNINativeInterface_, native_slot_names, kNativeInterface>();
  table.FindClass = &FindClass;
  table.ExceptionCheck = &ExceptionCheck;
  table.ExceptionClear = &ExceptionClear;
  table.NewGlobalRef = &NewGlobalRef;
  table.NewLocalRef = &NewLocalRef;
  table.DeleteLocalRef = &DeleteLocalRef;
  table.NewObjectV = &NewObjectV;
  table.IsInstanceOf = &IsInstanceOf;
  table.GetMethodID = &GetMethodID;
  table.GetStaticMethodID = &GetStaticMethodID;
  table.CallObjectMethodV = &CallObjectMethodV;
  table.CallIntMethodV = &CallIntMethodV;
  table.CallStaticObjectMethodV = &CallStaticObjectMethodV;
  table.CallStaticVoidMethodV = &CallStaticVoidMethodV;
  table.GetFieldID = &GetFieldID;
  table.GetLongField = &GetLongField;
  table.SetLongField = &SetLongField;
  table.NewString = &NewString;
  table.NewStringUTF = &NewStringUTF;
  table.GetStringLength = &GetStringLength;
  table.GetStringRegion = &GetStringRegion;
  table.NewByteArray = &NewByteArray;
  table.SetByteArrayRegion = &SetByteArrayRegion;
  table.RegisterNatives = &RegisterNatives;
  table.UnregisterNatives = &UnregisterNatives;
  return table;
}

JNINativeInterface_& native_table() {
  static JNINativeInterface_ table = make_native_table();
  return table;
}

JNIInvokeInterface_ make_invoke_table() {
#define JNI_HOST_NAME(name) \
  invoke_slot_names[offsetof(JNIInvokeInterface_, name) / sizeof(void*)] = #name;
  JNI_HOST_INVOKE_SLOTS(JNI_HOST_NAME)
#undef JNI_HOST_NAME
  auto table = trapped_table<JNIInvokeInterface_, invoke_slot_names, kInvokeInterface>();
  table.GetEnv = &GetEnv;
  table.AttachCurrentThread = &AttachCurrentThread;
  table.AttachCurrentThreadAsDaemon = &AttachCurrentThreadAsDaemon;
  table.DetachCurrentThread = &DetachCurrentThread;
  return table;
}

struct Host {
  JNIInvokeInterface_ invoke = make_invoke_table();
  JavaVM vm{&invoke};
  Host() {
    // The thread that starts the host is a Java thread, as the JVM's main thread is.
    current_thread = attach_thread();
    current_thread->env.functions = &native_table();
    class_loader = allocate(find_class("java/lang/ClassLoader"));
  }
};

Host& host() {
  static Host instance;
  return instance;
}

}  // namespace

// ---------------------------------------------------------------------------
// The model's interface

JavaVM* vm() { return &host().vm; }
JNIEnv* env() {
  host();
  return current_thread ? &current_thread->env : nullptr;
}

const HostClass* find_class(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  auto found = classes.find(name);
  if (found != classes.end()) return found->second.get();
  if (!class_exists(name) || missing_classes().count(name) != 0) return nullptr;
  auto cls = std::make_unique<HostClass>();
  cls->name = name;
  HostClass* made = cls.get();
  classes.emplace(name, std::move(cls));
  const auto& supers = superclasses();
  auto super = supers.find(name);
  if (name != "java/lang/Object") {
    made->super = find_class(super != supers.end() ? super->second : "java/lang/Object");
  }
  made->mirror = allocate(name == "java/lang/Class" ? made : find_class("java/lang/Class"));
  made->mirror->as_class = made;
  return made;
}

bool is_instance(const Object* object, const HostClass* cls) {
  if (cls->name == "java/lang/Enum" && !object->constant.empty()) return true;
  for (const HostClass* c = object->cls; c != nullptr; c = c->super) {
    if (c == cls) return true;
  }
  return false;
}

Object* new_object(const HostClass* cls) {
  Object* made = allocate(cls);
  if (cls->name.rfind("quor/", 0) == 0) {
    std::lock_guard<std::recursive_mutex> lock(model_mutex);
    made->id = next_wrapper_id++;
  }
  return made;
}

Object* new_string(std::string_view utf8) {
  Object* made = allocate(find_class("java/lang/String"));
  made->text = utf16_of(utf8);
  return made;
}

Object* new_list(std::vector<Object*> elements) {
  Object* made = allocate(find_class("java/util/ArrayList"));
  made->elements = std::move(elements);
  return made;
}

Object* enum_constant(const HostClass* cls, const std::string& name, int ordinal) {
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  Object*& constant = enum_constants[{cls, name}];
  if (constant == nullptr) {
    constant = allocate(cls);
    constant->constant = name;
  }
  if (ordinal >= 0) constant->ordinal = ordinal;
  return constant;
}

// Like utf16_of, the host's own conversion: it checks the bridge's.
std::string utf8_of(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void push_frame() { current_thread->frames.emplace_back(); }

void pop_frame() {
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  for (Ref* ref : current_thread->frames.back()) ref->live = false;
  current_thread->frames.pop_back();
}

jobject local_ref(Object* object) { return make_ref(object, false); }

Object* resolve(jobject ref, const char* function) {
  if (ref == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(model_mutex);
  auto* cell = reinterpret_cast<const Ref*>(ref);
  if (!known_refs.count(cell)) {
    fault(std::string(function) + ": not a reference of this host");
    return nullptr;
  }
  if (!cell->live) {
    fault(std::string(function) + ": a deleted reference (to a " + cell->target->cls->name + ")");
    return nullptr;
  }
  if (!cell->global && cell->owner != current_thread) {
    fault(std::string(function) + ": a local reference of another thread");
  }
  return cell->target;
}

const std::vector<Row>& rows() { return registered; }
const std::vector<std::string>& unregistered() { return unregistered_classes; }

void say(const std::string& line) {
  std::lock_guard<std::mutex> lock(output_mutex);
  const std::string text = replaced(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string without_replaced(const std::string& text) {
  std::lock_guard<std::mutex> lock(output_mutex);
  return replaced(text);
}

void replace_in_output(std::string from, std::string to) {
  std::lock_guard<std::mutex> lock(output_mutex);
  replacements.emplace_back(std::move(from), std::move(to));
}

void fault(const std::string& what) {
  say("FAULT: " + what);
  std::lock_guard<std::mutex> lock(output_mutex);
  ++fault_count;
}

int faults() {
  std::lock_guard<std::mutex> lock(output_mutex);
  return fault_count;
}

bool exception_pending() { return current_thread && current_thread->pending != nullptr; }
std::string pending_exception_class() {
  return exception_pending() ? current_thread->pending->cls->name : "";
}
void clear_exception() {
  if (current_thread) current_thread->pending = nullptr;
}

size_t peak_locals() { return peak_local_count; }

bool trap_slot(const std::string& name) {
  host();
  for (size_t slot = 0; slot < kNativeSlots; ++slot) {
    if (name != native_slot_names[slot]) continue;
    const Trap trap =
        traps<native_slot_names, kNativeInterface>(std::make_index_sequence<kNativeSlots>())[slot];
    std::memcpy(reinterpret_cast<char*>(&native_table()) + slot * sizeof(Trap), &trap, sizeof trap);
    return true;
  }
  return false;
}

void hide_class(const std::string& name) { missing_classes().insert(name); }

}  // namespace jni_host
