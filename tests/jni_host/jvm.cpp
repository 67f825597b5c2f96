/*
 * Keeps Java objects, classes and references as plain records in process-wide containers that only
 * grow, so raw pointers to them stay valid for the whole run. A jobject is the address of a Ref
 * cell: make_ref hands cells out, pop_frame marks those of a frame dead, and resolve turns one
 * back into its Object or prints a fault. Classes are made on first lookup by find_class, together
 * with their superclass and mirror. Making local references and raising need the calling thread
 * attached, with its state in this_thread. One lock guards the model, another the output; the
 * output lock is always the inner one.
 */
#include "jvm.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <utility>

#include "state.hpp"

namespace jni_host {
namespace {

// ---------------------------------------------------------------------------
// Output

std::mutex output_mutex;
// Applied in the order added, so a later pair also sees text that an earlier one put in. Guarded
// by output_mutex, as is the fault count.
std::vector<std::pair<std::string, std::string>> replacements;
int fault_count = 0;

// The caller holds output_mutex, since this walks the replacements.
std::string replaced(std::string line) {
  for (const auto& [from, to] : replacements) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "/a" to "/a/b" turns "/a/x" into "/a/b/x" and stops.
    for (size_t at = line.find(from); at != std::string::npos;
         at = line.find(from, at + to.size())) {
      line.replace(at, from.size(), to);
    }
  }
  return line;
}

}  // namespace

[[noreturn]] void trap(const char* table, const char* slot) {
  std::printf("TRAP: %s slot %s is not implemented by the host\n", table, slot);
  // _Exit does not flush stdio buffers, so without this the TRAP line and the dump before it could
  // be lost.
  std::fflush(stdout);
  std::fprintf(stderr, "jni_host: the bridge called %s->%s, which the host does not implement\n",
               table, slot);
  std::_Exit(3);
}

namespace {

// ---------------------------------------------------------------------------
// Objects, classes, references

std::recursive_mutex the_model_mutex;
std::vector<std::unique_ptr<Object>> objects;
// Dead cells stay here: resolve can still name the class a deleted reference pointed to, and no
// new cell takes an old one's address.
std::vector<std::unique_ptr<Ref>> refs;
// Looked up by address before a cell is read, so a jobject the host did not make is turned down
// without being dereferenced.
std::unordered_set<const Ref*> known_refs;
std::map<std::string, std::unique_ptr<HostClass>> classes;
// Keyed by class and name, so asking twice for a constant gives the same object.
std::map<std::pair<const HostClass*, std::string>, Object*> enum_constants;
std::vector<std::unique_ptr<ThreadState>> threads;
std::vector<Row> registered;
std::vector<std::string> unregistered_classes;
int next_wrapper_id = 1;
size_t peak_local_count = 0;

// Null on a thread that is not attached.
thread_local ThreadState* this_thread = nullptr;
constexpr size_t kLocalCapacity = 16;

std::set<std::string>& missing_classes() {
  static std::set<std::string> names;
  return names;
}

// What the host knows of Java's class hierarchy: the superclasses of the bridge's
// classes that inherit natives, and of the JDK classes the host makes.
const std::map<std::string, std::string>& superclasses() {
  // Holds direct superclasses only; find_class builds longer chains by recursion, such as
  // PackedFunction, RuntimeFunctionAArch64, ExceptionInfo, then java/lang/Object.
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
    // The size test comes first: for a shorter name the subtraction would wrap around.
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (name.rfind("java/lang/", 0) == 0 && (ends_with("Error") || ends_with("Exception"))) {
    return true;
  }
  if (name == "[B") return true;
  // Any well-formed name under quor/ is accepted, listed or not. A dot, as in "quor/elf.Binary",
  // an empty part or a trailing slash makes it unknown.
  return name.rfind("quor/", 0) == 0 && name.find('.') == std::string::npos &&
         name.find("//") == std::string::npos && name.back() != '/';
}

}  // namespace

std::recursive_mutex& model_mutex() { return the_model_mutex; }
// Returns the thread-local pointer itself by reference, so a caller can set it as well as read it.
ThreadState*& current_thread() { return this_thread; }
bool is_known_ref(const Ref* ref) { return known_refs.count(ref) != 0; }
std::vector<Row>& registered_rows() { return registered; }
std::vector<std::string>& unregistered_class_names() { return unregistered_classes; }

int take_wrapper_id() {
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  return next_wrapper_id++;
}

ThreadState& state_of(JNIEnv* env, const char* function) {
  // Works only while env is the first member of ThreadState, as env() hands out the address of
  // that member.
  auto* state = reinterpret_cast<ThreadState*>(env);
  // The pointer is only compared here; it is read through only once it equals this thread's own
  // state.
  if (state == nullptr || state != this_thread) {
    fault(std::string(function) + ": called with the JNIEnv of another thread");
    // An attached thread carries on with its own state after the fault; one without a state has
    // nothing to carry on with, so the run ends.
    if (this_thread == nullptr) trap("JNIEnv", function);
    return *this_thread;
  }
  return *state;
}

// Every function but those the JNI lets run with an exception pending checks this.
ThreadState& checked(JNIEnv* env, const char* function) {
  ThreadState& state = state_of(env, function);
  if (state.pending != nullptr) {
    // The call still goes ahead after the fault, and the exception stays pending.
    fault(std::string(function) + ": called with " + state.pending->cls->name + " pending");
  }
  return state;
}

Object* allocate(const HostClass* cls) {
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  objects.push_back(std::make_unique<Object>());
  objects.back()->cls = cls;
  return objects.back().get();
}

jobject make_ref(Object* object, bool global) {
  // A null object gives a null reference, without a cell.
  if (object == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  refs.push_back(std::make_unique<Ref>());
  Ref* ref = refs.back().get();
  ref->target = object;
  ref->global = global;
  known_refs.insert(ref);
  if (!global) {
    // Only local references get an owner and a place in the innermost frame, so one must have been
    // pushed. Global ones are in no frame and outlive pop_frame.
    ref->owner = this_thread;
    auto& frame = this_thread->frames.back();
    frame.push_back(ref);
    size_t live = 0;
    // Counts live cells, not the frame's size, because a dead cell keeps its place in the frame.
    for (const Ref* r : frame) live += r->live ? 1 : 0;
    if (live > peak_local_count) peak_local_count = live;
    // The JNI guarantees a native 16 local references without EnsureLocalCapacity,
    // which the bridge never calls: more means a loop that keeps its references.
    if (live == kLocalCapacity + 1) {
      // Tested for equality, so a loop that keeps its references is reported at the 17th and not
      // again at the 18th.
      fault("more than " + std::to_string(kLocalCapacity) + " local references alive in one call");
    }
  }
  return reinterpret_cast<jobject>(ref);
}

void raise(ThreadState& state, const char* cls, const std::string& message) {
  Object* throwable = allocate(find_class(cls));
  throwable->text = utf16_of(message);  // its message, for Throwable.toString
  // Replaces an exception that was already pending.
  state.pending = throwable;
  say("  exception " + std::string(cls) + ": " + message);
}

std::string describe_value(const Object* object) {
  return object == nullptr ? "null" : object->cls->name;
}

// Appends to `out`; on false it keeps what was decoded before the bad byte.
bool decode_modified_utf8(const char* bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  while (*p != 0) {
    if (p[0] < 0x80) {
      out.push_back(p[0]);
      p += 1;
    } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      // C0 80 gives U+0000, which is how modified UTF-8 carries a NUL inside a zero-terminated
      // string. In a cut-off sequence the terminator fails the continuation test, so nothing
      // behind it is read.
      out.push_back(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
      p += 2;
    } else if ((p[0] & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      // Surrogates arrive one by one in this form: ED A0 BD becomes 0xD83D, and its partner
      // follows as three more bytes.
      out.push_back(
          static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
      p += 3;
    } else {
      return false;  // four-byte forms are UTF-8, not modified UTF-8
    }
  }
  return true;
}

// The host converts text itself, not through the bridge's conversions: it checks them.
std::u16string utf16_of(std::string_view utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone sets the length and continuation bytes are not checked, so the input
    // should be well-formed UTF-8.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    // The bound on i + k keeps a sequence cut off at the end from reading past the text.
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
      // 0xDE00.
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

// Only makes the state; the caller must store it in this_thread before the thread counts as
// attached.
ThreadState* attach_thread() {
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  threads.push_back(std::make_unique<ThreadState>());
  ThreadState* state = threads.back().get();
  state->env.functions = &native_table();
  return state;
}

namespace {

struct Host {
  // Declared before vm, which takes its address: members are initialized in this order.
  JNIInvokeInterface_ invoke = make_invoke_table();
  JavaVM vm{&invoke};
  Host() {
    // The thread that starts the host is a Java thread, as the JVM's main thread is.
    this_thread = attach_thread();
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
  // Starts the host if need be, which attaches the thread that gets here first; any other
  // unattached thread gets null.
  host();
  return this_thread ? &this_thread->env : nullptr;
}

const HostClass* find_class(const std::string& name) {
  // Taken again by the nested find_class and allocate calls below, so the mutex has to be
  // recursive.
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  auto found = classes.find(name);
  if (found != classes.end()) return found->second.get();
  if (!class_exists(name) || missing_classes().count(name) != 0) return nullptr;
  auto cls = std::make_unique<HostClass>();
  cls->name = name;
  HostClass* made = cls.get();
  // Entered before its superclass and mirror are set, which ends the cycle: java/lang/Object needs
  // java/lang/Class for its mirror, and that needs java/lang/Object as its superclass and finds it
  // here.
  classes.emplace(name, std::move(cls));
  const auto& supers = superclasses();
  auto super = supers.find(name);
  // The host's own exceptions (java/lang/...Error, ...Exception) are Throwables.
  const bool thrown = name.rfind("java/lang/", 0) == 0 && name != "java/lang/Throwable" &&
                      (name.size() > 5 &&
                       (name.compare(name.size() - 5, 5, "Error") == 0 ||
                        (name.size() > 9 && name.compare(name.size() - 9, 9, "Exception") == 0)));
  if (name != "java/lang/Object") {
    made->super = find_class(super != supers.end() ? super->second
                             : thrown              ? "java/lang/Throwable"
                                                   : "java/lang/Object");
  }
  // The mirror of java/lang/Class is an instance of that very class, hence `made` itself.
  made->mirror = allocate(name == "java/lang/Class" ? made : find_class("java/lang/Class"));
  made->mirror->as_class = made;
  return made;
}

bool is_instance(const Object* object, const HostClass* cls) {
  // find_class gives enum classes no java/lang/Enum superclass, so the walk below would miss it; a
  // constant's name marks it as an enum instead.
  if (cls->name == "java/lang/Enum" && !object->constant.empty()) return true;
  for (const HostClass* c = object->cls; c != nullptr; c = c->super) {
    if (c == cls) return true;
  }
  return false;
}

Object* new_object(const HostClass* cls) {
  Object* made = allocate(cls);
  // Only quor/ objects take a number; strings, lists and other JDK objects leave the sequence
  // untouched.
  if (cls->name.rfind("quor/", 0) == 0) {
    std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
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
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  // A reference to the map's slot, null when new, so the assignment below also stores the
  // constant.
  Object*& constant = enum_constants[{cls, name}];
  if (constant == nullptr) {
    constant = allocate(cls);
    constant->constant = name;
  }
  // A caller that does not know the ordinal passes -1, which leaves one learned earlier in place.
  if (ordinal >= 0) constant->ordinal = ordinal;
  return constant;
}

// Like utf16_of, the host's own conversion: it checks the bridge's.
std::string utf8_of(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Only a high surrogate with a low one right behind it is joined: D83D DE00 becomes U+1F600,
    // written F0 9F 98 80. A lone surrogate falls through to the three-byte form.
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

void push_frame() { this_thread->frames.emplace_back(); }

void pop_frame() {
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  // The cells are marked, not freed, so a later use of one is reported as a deleted reference.
  for (Ref* ref : this_thread->frames.back()) ref->live = false;
  this_thread->frames.pop_back();
}

jobject local_ref(Object* object) { return make_ref(object, false); }

Object* resolve(jobject ref, const char* function) {
  if (ref == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(the_model_mutex);
  auto* cell = reinterpret_cast<const Ref*>(ref);
  if (!known_refs.count(cell)) {
    fault(std::string(function) + ": not a reference of this host");
    return nullptr;
  }
  if (!cell->live) {
    fault(std::string(function) + ": a deleted reference (to a " + cell->target->cls->name + ")");
    return nullptr;
  }
  if (!cell->global && cell->owner != this_thread) {
    // Unlike the two cases above, this one is reported but still resolved.
    fault(std::string(function) + ": a local reference of another thread");
  }
  return cell->target;
}

const std::vector<Row>& rows() { return registered; }
const std::vector<std::string>& unregistered() { return unregistered_classes; }

void say(const std::string& line) {
  std::lock_guard<std::mutex> lock(output_mutex);
  // Line and newline go out in one write under the lock, so lines of different threads do not mix.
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
  // Must come before the lock below: say takes the same mutex, which is not recursive, and would
  // deadlock under it.
  say("FAULT: " + what);
  std::lock_guard<std::mutex> lock(output_mutex);
  ++fault_count;
}

int faults() {
  std::lock_guard<std::mutex> lock(output_mutex);
  return fault_count;
}

bool exception_pending() { return this_thread && this_thread->pending != nullptr; }
std::string pending_exception_class() {
  return exception_pending() ? this_thread->pending->cls->name : "";
}
void clear_exception() {
  if (this_thread) this_thread->pending = nullptr;
}

// The maximum over all frames of all threads, raised in make_ref.
size_t peak_locals() { return peak_local_count; }

// Works only before the first lookup of the class, because find_class returns one already made
// without asking this set.
void hide_class(const std::string& name) { missing_classes().insert(name); }

}  // namespace jni_host
