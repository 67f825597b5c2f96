#pragma once
// What the parts of the JNI host share inside: threads and their references, the
// Java methods it runs, its JNI function tables. Not for the driver (see jvm.hpp).
#include <jni.h>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "jvm.hpp"

namespace jni_host {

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

/// Guards the objects, classes, references and rows.
std::recursive_mutex& model_mutex();
/// The calling thread's state; null while it is not attached.
ThreadState*& current_thread();
/// A new thread state whose environment has the host's native interface.
ThreadState* attach_thread();

/// Prints the slot of the table that was called and ends the run (status 3).
[[noreturn]] void trap(const char* table, const char* slot);

/// The calling thread's state for a JNI function; a FAULT for another thread's env.
ThreadState& state_of(JNIEnv* env, const char* function);
/// The same, for a function the JNI does not allow with an exception pending.
ThreadState& checked(JNIEnv* env, const char* function);

Object* allocate(const HostClass* cls);
/// A new reference: a global one, or a local one in the calling thread's frame.
jobject make_ref(Object* object, bool global);
/// Whether `ref` is a reference this host made.
bool is_known_ref(const Ref* ref);
/// Leaves an exception of class `cls` pending on the thread, and prints it.
void raise(ThreadState& state, const char* cls, const std::string& message);
std::string describe_value(const Object* object);
/// The next id of a wrapper object.
int take_wrapper_id();

bool decode_modified_utf8(const char* bytes, std::u16string& out);

/// The rows registered, and the classes unregistered, so far.
std::vector<Row>& registered_rows();
std::vector<std::string>& unregistered_class_names();

// The Java methods the host runs (methods.cpp).
struct HostMethod {
  const HostClass* cls;
  std::string name;
  std::string signature;
  bool is_static;
};

/// One argument of a method call, as read from the va_list by its descriptor.
struct Arg {
  char kind;
  jlong number = 0;
  Object* object = nullptr;
};

/// Whether `cls` (or a class it inherits from) has the method the host can run.
bool method_exists(const HostClass* cls, const std::string& name, const std::string& signature,
                   bool is_static);
jmethodID new_method_id(const HostClass* cls, const std::string& name, const std::string& signature,
                        bool is_static);
/// The method an ID stands for; a FAULT and null for an ID the host did not make.
HostMethod* method_of(jmethodID id, const char* function);
std::vector<Arg> read_args(const std::string& signature, va_list args, const char* function);
/// Runs the method; `self` is null for a static one and for a constructor.
Arg run_method(ThreadState& state, const HostMethod& m, Object* self, const std::vector<Arg>& args);

// The function tables (native_interface.cpp).
JNINativeInterface_& native_table();
JNIInvokeInterface_ make_invoke_table();

}  // namespace jni_host
