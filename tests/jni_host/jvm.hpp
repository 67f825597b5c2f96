#pragma once
// The JNI host's stand-in for a JVM: Java objects are records of their class and
// fields, references are cells that point at them, and the two JNI function tables
// hold what the bridge calls. This is a test tool, not a JVM: it implements only
// the JNI functions the bridge uses (class lookup through FindClass and a class
// loader, method and field IDs, long and object fields, global and local references, strings in
// UTF-16 and modified UTF-8, the Optional factories, byte arrays, pending exceptions, thread attach
// and detach, RegisterNatives) and the few Java methods the bridge calls. Every other slot of both
// tables is a trap that names the slot and ends the run with status 3, so a JNI call new to the
// bridge is seen at once. Misuse that a JVM's -Xcheck:jni reports (a call with an exception
// pending, a deleted or foreign reference, an environment of another thread) is printed as a FAULT
// and fails the run.
#include <jni.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace jni_host {

struct Object;

struct HostClass {
  std::string name;  // slash-separated
  const HostClass* super = nullptr;
  Object* mirror = nullptr;  // its java.lang.Class object
};

/// A Java object. One record serves every kind the host knows; a kind uses only
/// its own members.
struct Object {
  const HostClass* cls = nullptr;
  int id = 0;                                 // wrapper objects (with an impl), in order made
  std::map<std::string, jlong> fields;        // long fields: impl, Range's start and end
  std::map<std::string, Object*> references;  // object fields: a borrower's owner
  std::vector<jlong> constructor_args;        // of a constructor other than (J)V
  std::u16string text;                        // java.lang.String
  std::vector<jbyte> bytes;                   // byte[]
  std::vector<Object*> elements;              // java.util.List
  Object* value = nullptr;                    // Optional
  bool present = false;                       // Optional, OptionalLong, OptionalInt
  jlong number = 0;                           // OptionalLong, OptionalInt
  std::string constant;                       // an enum constant's name
  int ordinal = -1;                           // an enum constant's ordinal (-1: unknown)
  const HostClass* as_class = nullptr;        // a java.lang.Class: the class it stands for
  std::recursive_timed_mutex monitor;         // MonitorEnter and MonitorExit
  int monitor_depth = 0;                      // entries of its holder not yet exited
};

/// One row of a RegisterNatives call.
struct Row {
  std::string cls;
  std::string name;
  std::string signature;
  void* function = nullptr;
};

/// The host: one per process.
JavaVM* vm();
/// The environment of the calling thread (the main thread is attached from the start).
JNIEnv* env();

/// The class named `name` (slash-separated), made on first use; null for a class the
/// host does not have (only quor/ classes, ghidra/util/Msg and the JDK classes the
/// bridge uses exist).
const HostClass* find_class(const std::string& name);
/// Whether `object` is a `cls`.
bool is_instance(const Object* object, const HostClass* cls);

Object* new_object(const HostClass* cls);
Object* new_string(std::string_view utf8);
Object* new_list(std::vector<Object*> elements);
/// The constant `name` of the enum `cls`, with its ordinal when the caller knows it.
Object* enum_constant(const HostClass* cls, const std::string& name, int ordinal = -1);
std::string utf8_of(const std::u16string& text);
std::u16string utf16_of(std::string_view utf8);

/// Local references of the calling thread live in frames: one per native call.
void push_frame();
void pop_frame();
jobject local_ref(Object* object);
/// The object a reference names; null for null. A deleted reference is a FAULT.
Object* resolve(jobject ref, const char* function);

/// The rows registered so far, in the order of the RegisterNatives calls.
const std::vector<Row>& rows();
/// Classes whose natives UnregisterNatives removed.
const std::vector<std::string>& unregistered();

/// Where the dump goes: each line, with the replacements applied.
void say(const std::string& line);
/// Text written in place of `from` in every line said from now on (paths).
void replace_in_output(std::string from, std::string to);
/// `text` with those replacements made.
std::string without_replaced(const std::string& text);
/// Prints a FAULT line and counts it; the run fails at its end.
void fault(const std::string& what);
int faults();

/// Whether the calling thread has an exception pending, and its class.
bool exception_pending();
std::string pending_exception_class();
void clear_exception();

/// Most local references one native call held at once.
size_t peak_locals();

/// Puts the trap back into the native interface's slot `name` (false: no such slot),
/// to show that a call of an unimplemented function is caught.
bool trap_slot(const std::string& name);
/// Makes the class `name` one the host does not have, as a jar without it would.
void hide_class(const std::string& name);

}  // namespace jni_host
