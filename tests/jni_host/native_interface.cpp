#include <array>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "slots.hpp"
#include "state.hpp"

// The JNI functions the host implements and its two function tables, each slot
// without a function a trap.
namespace jni_host {
namespace {

struct HostField {
  const HostClass* cls;
  std::string name;
  bool reference;  // an object field, else a long one
};

// An entry's address is its jfieldID, so entries must stay in place for as long as an ID may be
// used.
std::vector<std::unique_ptr<HostField>> fields_made;

// A Call<Kind>MethodV: the method run on the receiver, kind the result's.
Arg call(JNIEnv* env, jobject receiver, jmethodID id, va_list args, bool is_static, char kind,
         const char* function) {
  ThreadState& state = checked(env, function);
  HostMethod* m = method_of(id, function);
  // fault can return, so an unknown ID ends here with an empty result of the kind the caller
  // expects.
  if (m == nullptr) return Arg{kind};
  if (m->is_static != is_static)
    fault(std::string(function) + ": " + m->name + " has the other kind");
  // A signature ends in V only for void, since a class type ends in ';'. Otherwise the letter
  // after ')' decides: "(I)Ljava/lang/Object;" gives L.
  const char result_kind =
      m->signature.back() == 'V' ? 'V' : m->signature[m->signature.find(')') + 1];
  const char expected = (result_kind == 'L' || result_kind == '[') ? 'L' : result_kind;
  if (expected != kind) fault(std::string(function) + " on " + m->name + m->signature);
  Object* self = resolve(receiver, function);
  if (is_static) {
    // The receiver of a static call is a jclass, whose Object has as_class set. run_method then
    // gets a null self.
    if (self == nullptr || self->as_class == nullptr)
      fault(std::string(function) + ": not a class");
    self = nullptr;
  } else if (self == nullptr) {
    // A null receiver is an error Java code can meet, so it raises an exception. A receiver of the
    // wrong class is a misuse of JNI, so it is a fault.
    raise(state, "java/lang/NullPointerException", m->name + " on null");
    return Arg{kind};
  } else if (!is_instance(self, m->cls)) {
    fault(std::string(function) + ": " + m->name + " on a " + describe_value(self));
    return Arg{kind};
  }
  // The arguments are read only once the receiver has passed, and by the method's own signature.
  return run_method(state, *m, self, read_args(m->signature, args, function));
}

// ---------------------------------------------------------------------------
// The native interface

jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  ThreadState& state = checked(env, "FindClass");
  // A null name is handled like an unknown class and ends in the same exception.
  const HostClass* cls = name ? find_class(name) : nullptr;
  if (cls == nullptr) {
    raise(state, "java/lang/NoClassDefFoundError", name ? name : "null");
    return nullptr;
  }
  // The class's mirror is the Object that stands for it. The caller gets a local reference to it.
  return static_cast<jclass>(make_ref(cls->mirror, false));
}

// Uses state_of and not checked, because JNI allows this call with an exception pending. The same
// holds for the next two functions and for the two that delete references.
jboolean JNICALL ExceptionCheck(JNIEnv* env) {
  return state_of(env, "ExceptionCheck").pending != nullptr ? JNI_TRUE : JNI_FALSE;
}

void JNICALL ExceptionClear(JNIEnv* env) { state_of(env, "ExceptionClear").pending = nullptr; }

// Leaves the exception pending. The caller gets a new local reference and still has to call
// ExceptionClear before most other JNI calls.
jthrowable JNICALL ExceptionOccurred(JNIEnv* env) {
  Object* pending = state_of(env, "ExceptionOccurred").pending;
  return pending ? static_cast<jthrowable>(make_ref(pending, false)) : nullptr;
}

// Makes a further reference to the same object, whatever kind ref is. The second argument of
// make_ref selects a global one.
jobject JNICALL NewGlobalRef(JNIEnv* env, jobject ref) {
  checked(env, "NewGlobalRef");
  return make_ref(resolve(ref, "NewGlobalRef"), true);
}

jobject JNICALL NewLocalRef(JNIEnv* env, jobject ref) {
  checked(env, "NewLocalRef");
  return make_ref(resolve(ref, "NewLocalRef"), false);
}

// Null is allowed and does nothing. A second delete of one reference finds live already false, and
// resolve reports it.
void JNICALL DeleteLocalRef(JNIEnv* env, jobject ref) {
  ThreadState& state = state_of(env, "DeleteLocalRef");
  if (ref == nullptr) return;
  resolve(ref, "DeleteLocalRef");
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  auto* cell = reinterpret_cast<Ref*>(ref);
  // is_known_ref comes first, so a pointer that is no reference of the host is not followed.
  if (!is_known_ref(cell) || !cell->live) return;  // resolve() said so
  if (cell->global) {
    fault("DeleteLocalRef of a global reference");
  } else if (cell->owner != &state) {
    // A local reference belongs to the thread that made it, and owner is that thread's state.
    fault("DeleteLocalRef of another thread's local reference");
  } else {
    // The cell is marked dead and not freed here, so that a later use of the same pointer can
    // still be recognised.
    cell->live = false;
  }
}

/// Allowed with an exception pending, as the JNI allows it.
void JNICALL DeleteGlobalRef(JNIEnv* env, jobject ref) {
  state_of(env, "DeleteGlobalRef");
  if (ref == nullptr) return;
  resolve(ref, "DeleteGlobalRef");
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  auto* cell = reinterpret_cast<Ref*>(ref);
  if (!is_known_ref(cell) || !cell->live) return;  // resolve() said so
  // There is no owner test as for local references, since a global reference may be deleted from a
  // different thread.
  if (!cell->global) {
    fault("DeleteGlobalRef of a local reference");
  } else {
    cell->live = false;
  }
}

jint JNICALL MonitorEnter(JNIEnv* env, jobject object) {
  checked(env, "MonitorEnter");
  Object* o = resolve(object, "MonitorEnter");
  if (o == nullptr) {
    fault("MonitorEnter of null");
    return JNI_ERR;
  }
  // Bounded: a bridge that never lets go is a FAULT, not a hung test.
  if (!o->monitor.try_lock_for(std::chrono::seconds(60))) {
    fault("MonitorEnter: the monitor was held for a minute");
    return JNI_ERR;
  }
  ++o->monitor_depth;
  return JNI_OK;
}

/// Allowed with an exception pending, as the JNI allows it.
jint JNICALL MonitorExit(JNIEnv* env, jobject object) {
  state_of(env, "MonitorExit");
  Object* o = resolve(object, "MonitorExit");
  if (o == nullptr) {
    fault("MonitorExit of null");
    return JNI_ERR;
  }
  // Taken at once only by its holder (once more) or when no thread holds it.
  if (!o->monitor.try_lock()) {
    fault("MonitorExit of a monitor another thread holds");
    return JNI_ERR;
  }
  const bool held = o->monitor_depth > 0;
  o->monitor.unlock();
  if (!held) {
    fault("MonitorExit of a monitor not entered");
    return JNI_ERR;
  }
  --o->monitor_depth;
  o->monitor.unlock();
  return JNI_OK;
}

jobject JNICALL NewObjectV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  ThreadState& state = checked(env, "NewObjectV");
  HostMethod* m = method_of(id, "NewObjectV");
  Object* cls_object = resolve(cls, "NewObjectV");
  // The class must be the very one the ID was looked up with. A subclass does not do, as
  // run_method allocates an object of m->cls.
  if (m == nullptr || cls_object == nullptr || cls_object->as_class != m->cls ||
      m->name != "<init>") {
    fault("NewObjectV: not a constructor of the class given");
    return nullptr;
  }
  // self is null because run_method makes the object itself.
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
  // JNI counts null as an instance of every class. The || binds before the ?:, so both tests
  // choose between the two results.
  return o == nullptr || is_instance(o, c->as_class) ? JNI_TRUE : JNI_FALSE;
}

// Shared by the two lookups below. An absent method raises NoSuchMethodError, while bad arguments
// are a fault. The ID is bound to the class given and not to the superclass that declares the
// method, so call later expects an instance of the class given.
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
  return new_method_id(c->as_class, name, signature, is_static);
}

jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  return lookup_method(env, cls, name, signature, false, "GetMethodID");
}

jmethodID JNICALL GetStaticMethodID(JNIEnv* env, jclass cls, const char* name,
                                    const char* signature) {
  return lookup_method(env, cls, name, signature, true, "GetStaticMethodID");
}

jobject JNICALL CallObjectMethodV(JNIEnv* env, jobject object, jmethodID id, va_list args) {
  // call returns a bare Object, which native code cannot hold, so it is wrapped in a local
  // reference.
  return make_ref(call(env, object, id, args, false, 'L', "CallObjectMethodV").object, false);
}

jint JNICALL CallIntMethodV(JNIEnv* env, jobject object, jmethodID id, va_list args) {
  // Arg carries integers as jlong, hence the cast back.
  return static_cast<jint>(call(env, object, id, args, false, 'I', "CallIntMethodV").number);
}

jobject JNICALL CallStaticObjectMethodV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  return make_ref(call(env, cls, id, args, true, 'L', "CallStaticObjectMethodV").object, false);
}

void JNICALL CallStaticVoidMethodV(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
  // The result is dropped. The kind V serves to check that the method is void.
  call(env, cls, id, args, true, 'V', "CallStaticVoidMethodV");
}

jfieldID JNICALL GetFieldID(JNIEnv* env, jclass cls, const char* name, const char* signature) {
  ThreadState& state = checked(env, "GetFieldID");
  Object* c = resolve(cls, "GetFieldID");
  if (c == nullptr || c->as_class == nullptr || name == nullptr || signature == nullptr) {
    fault("GetFieldID: not a class, or a null name");
    return nullptr;
  }
  // The host's objects hold long and object fields, and only quor classes have fields.
  const std::string type(signature);
  const bool reference = type.size() > 2 && type.front() == 'L' && type.back() == ';';
  if ((type != "J" && !reference) || c->as_class->name.rfind("quor/", 0) != 0) {
    raise(state, "java/lang/NoSuchFieldError", c->as_class->name + "." + name);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  fields_made.push_back(std::make_unique<HostField>(HostField{c->as_class, name, reference}));
  return reinterpret_cast<jfieldID>(fields_made.back().get());
}

// Compares addresses as method_of does, without following id.
HostField* field_of(jfieldID id, const char* function) {
  for (const auto& f : fields_made) {
    if (reinterpret_cast<jfieldID>(f.get()) == id) return f.get();
  }
  fault(std::string(function) + ": not a field ID of this host");
  return nullptr;
}

Object* field_holder(JNIEnv* env, jobject object, jfieldID id, const char* function,
                     HostField** field, bool reference = false) {
  checked(env, function);
  *field = field_of(id, function);
  Object* o = resolve(object, function);
  if (*field == nullptr) return nullptr;
  if ((*field)->reference != reference) {
    fault(std::string(function) + ": field " + (*field)->cls->name + "." + (*field)->name +
          " is of another type");
    return nullptr;
  }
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
  // A field not yet written reads as 0, the default of a Java long. find is used so that reading
  // adds no entry.
  return found == o->fields.end() ? 0 : found->second;
}

void JNICALL SetLongField(JNIEnv* env, jobject object, jfieldID id, jlong value) {
  HostField* field = nullptr;
  Object* o = field_holder(env, object, id, "SetLongField", &field);
  // The first write creates the entry.
  if (o != nullptr) o->fields[field->name] = value;
}

jobject JNICALL GetObjectField(JNIEnv* env, jobject object, jfieldID id) {
  HostField* field = nullptr;
  Object* o = field_holder(env, object, id, "GetObjectField", &field, true);
  if (o == nullptr) return nullptr;
  auto found = o->references.find(field->name);
  return found == o->references.end() || found->second == nullptr ? nullptr
                                                                  : local_ref(found->second);
}

void JNICALL SetObjectField(JNIEnv* env, jobject object, jfieldID id, jobject value) {
  HostField* field = nullptr;
  Object* o = field_holder(env, object, id, "SetObjectField", &field, true);
  if (o != nullptr) o->references[field->name] = resolve(value, "SetObjectField");
}

// Calls checked itself, so its callers do not. Comparing the exact class is enough because String
// is final.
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
  // Null characters are accepted with length 0, as nothing is read then.
  if (length < 0 || (length > 0 && chars == nullptr)) {
    fault("NewString: a negative length or null characters");
    return nullptr;
  }
  Object* made = allocate(find_class("java/lang/String"));
  // Copies UTF-16 units one by one, surrogates included, so the caller's buffer is not needed
  // afterwards.
  for (jsize i = 0; i < length; ++i) made->text.push_back(static_cast<char16_t>(chars[i]));
  return static_cast<jstring>(make_ref(made, false));
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* bytes) {
  checked(env, "NewStringUTF");
  // Null gives null back without a fault.
  if (bytes == nullptr) return nullptr;
  Object* made = allocate(find_class("java/lang/String"));
  // Decodes straight into the new object. If the bytes are malformed, that object gets no
  // reference and the caller gets null.
  if (!decode_modified_utf8(bytes, made->text)) {
    fault("NewStringUTF: not modified UTF-8");
    return nullptr;
  }
  return static_cast<jstring>(make_ref(made, false));
}

jsize JNICALL GetStringLength(JNIEnv* env, jstring text) {
  Object* o = string_of(env, text, "GetStringLength");
  // Counts UTF-16 units, so a character outside the basic plane counts as two.
  return o ? static_cast<jsize>(o->text.size()) : 0;
}

void JNICALL GetStringRegion(JNIEnv* env, jstring text, jsize start, jsize length, jchar* out) {
  Object* o = string_of(env, text, "GetStringRegion");
  if (o == nullptr) return;
  // Negatives are ruled out before the casts, and the sum is taken in size_t because it could
  // overflow a jsize. With 5 characters, start 3 and length 2 pass, while length 3 raises. Start 5
  // with length 0 passes too.
  if (start < 0 || length < 0 ||
      static_cast<size_t>(start) + static_cast<size_t>(length) > o->text.size()) {
    // string_of does not hand out the thread's state, so it is fetched again.
    raise(*current_thread(), "java/lang/StringIndexOutOfBoundsException", "GetStringRegion");
    return;
  }
  for (jsize i = 0; i < length; ++i) out[i] = o->text[static_cast<size_t>(start + i)];
}

jbyteArray JNICALL NewByteArray(JNIEnv* env, jsize length) {
  ThreadState& state = checked(env, "NewByteArray");
  // Must come before the cast to size_t, which would turn -1 into a huge size.
  if (length < 0) {
    raise(state, "java/lang/NegativeArraySizeException", std::to_string(length));
    return nullptr;
  }
  Object* made = allocate(find_class("[B"));
  // A new Java array holds zeros.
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
  // The whole range is checked before the copy, so a bad one changes nothing. In a 4-byte array,
  // start 1 and length 3 pass, while length 4 raises.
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
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  // Rows are checked and recorded one at a time, so those before a bad row stay recorded although
  // the call returns JNI_ERR. Whether the class declares such a method is not checked.
  for (jint i = 0; i < count; ++i) {
    if (table[i].name == nullptr || table[i].signature == nullptr || table[i].fnPtr == nullptr) {
      fault("RegisterNatives: a row without name, signature or function");
      return JNI_ERR;
    }
    registered_rows().push_back(
        {c->as_class->name, table[i].name, table[i].signature, table[i].fnPtr});
  }
  return JNI_OK;
}

jint JNICALL UnregisterNatives(JNIEnv* env, jclass cls) {
  checked(env, "UnregisterNatives");
  Object* c = resolve(cls, "UnregisterNatives");
  if (c == nullptr || c->as_class == nullptr) return JNI_ERR;
  std::lock_guard<std::recursive_mutex> lock(model_mutex());
  // Only notes that the class was unregistered; its rows in registered_rows are left as they are.
  unregistered_class_names().push_back(c->as_class->name);
  return JNI_OK;
}

// ---------------------------------------------------------------------------
// The invocation interface

jint JNICALL GetEnv(JavaVM*, void** out, jint version) {
  // The version is judged before the thread, so a detached thread asking for an unsupported one
  // gets JNI_EVERSION and not JNI_EDETACHED.
  if (version != JNI_VERSION_1_1 && version != JNI_VERSION_1_2 && version != JNI_VERSION_1_4 &&
      version != JNI_VERSION_1_6 && version != JNI_VERSION_1_8) {
    *out = nullptr;
    return JNI_EVERSION;
  }
  *out = current_thread() ? &current_thread()->env : nullptr;
  return current_thread() ? JNI_OK : JNI_EDETACHED;
}

jint attach(void** out, const char* how) {
  // A thread already attached keeps its state, and gets the same env again without a log line.
  if (current_thread() == nullptr) {
    current_thread() = attach_thread();
    say(std::string("  vm: ") + how + " attached a thread");
  }
  *out = &current_thread()->env;
  return JNI_OK;
}

jint JNICALL AttachCurrentThread(JavaVM*, void** out, void*) {
  return attach(out, "AttachCurrentThread");
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM*, void** out, void*) {
  return attach(out, "AttachCurrentThreadAsDaemon");
}

jint JNICALL DetachCurrentThread(JavaVM*) {
  if (current_thread() == nullptr) return JNI_EDETACHED;
  // A thread's first frame is its base. More than one means that a native call is still running on
  // it.
  if (current_thread()->frames.size() > 1) fault("DetachCurrentThread inside a native call");
  // The thread's local references end with it. This must run before current_thread() is cleared,
  // as the frames are reached through it.
  for (Ref* ref : current_thread()->frames.front()) ref->live = false;
  current_thread() = nullptr;
  say("  vm: DetachCurrentThread");
  return JNI_OK;
}

// ---------------------------------------------------------------------------
// The tables: a trap in every slot, then the functions the host implements.

#define JNI_HOST_COUNT(name) +1
// Each name in the slot list expands to +1, so a list of three would give 0 +1 +1 +1 = 3.
constexpr size_t kNativeSlots = 0 JNI_HOST_NATIVE_SLOTS(JNI_HOST_COUNT);
constexpr size_t kInvokeSlots = 0 JNI_HOST_INVOKE_SLOTS(JNI_HOST_COUNT);
#undef JNI_HOST_COUNT
// A slot left out of the list or named twice changes the count, and the build stops here.
static_assert(kNativeSlots * sizeof(void*) == sizeof(JNINativeInterface_),
              "the slot list names every slot of the native interface once");
static_assert(kInvokeSlots * sizeof(void*) == sizeof(JNIInvokeInterface_),
              "the slot list names every slot of the invocation interface once");

// The entries are null until make_native_table runs. A trap reads its entry when called, not when
// the table is built.
std::array<const char*, kNativeSlots> native_slot_names;
std::array<const char*, kInvokeSlots> invoke_slot_names;

using Trap = void(JNICALL*)();
// Named arrays because a string literal cannot be a template argument.
constexpr char kNativeInterface[] = "JNIEnv";
constexpr char kInvokeInterface[] = "JavaVM";

// A function called through a table is not told its slot, so there is one instantiation per slot
// with the number built in.
template <const auto& kNames, const char* kTable, size_t kSlot>
void JNICALL trap_of_slot() {
  trap(kTable, kNames[kSlot]);
}

// Expands the indices into one trap each: for 0, 1, 2 the array holds the traps of slots 0, 1 and
// 2.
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
  // The table's members have different pointer types, so the traps are copied in as bytes and not
  // assigned one by one.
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
  table.ExceptionOccurred = &ExceptionOccurred;
  table.NewGlobalRef = &NewGlobalRef;
  table.NewLocalRef = &NewLocalRef;
  table.DeleteLocalRef = &DeleteLocalRef;
  table.DeleteGlobalRef = &DeleteGlobalRef;
  table.NewObjectV = &NewObjectV;
  table.MonitorEnter = &MonitorEnter;
  table.MonitorExit = &MonitorExit;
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
  table.GetObjectField = &GetObjectField;
  table.SetObjectField = &SetObjectField;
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

}  // namespace

// Built once, on the first call. It is returned by reference so that a change by trap_slot reaches
// everyone who uses the table.
JNINativeInterface_& native_table() {
  static JNINativeInterface_ table = make_native_table();
  return table;
}

// Returns a new table by value on each call, and fills invoke_slot_names on the way.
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

// Puts the trap back into one slot, so that a function the host implements acts as if it did not.
// Returns false if no slot has that name. The first call of native_table has to come before the
// loop, as the names are null until then.
bool trap_slot(const std::string& name) {
  native_table();  // names the slots
  for (size_t slot = 0; slot < kNativeSlots; ++slot) {
    if (name != native_slot_names[slot]) continue;
    // A template argument must be a constant and slot is known only at run time, so all the traps
    // are listed and one is picked.
    const Trap trap =
        traps<native_slot_names, kNativeInterface>(std::make_index_sequence<kNativeSlots>())[slot];
    // Writes over one pointer in the shared table: slot 6 begins at byte 48 when pointers have 8
    // bytes.
    std::memcpy(reinterpret_cast<char*>(&native_table()) + slot * sizeof(Trap), &trap, sizeof trap);
    return true;
  }
  return false;
}

}  // namespace jni_host
