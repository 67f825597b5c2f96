#pragma once
// Drives the registered natives as Java code would and prints each call with its
// result: calls by class and name, the getters and walks of a parsed object, its
// destroy, the defaults of destroyed receivers.
#include <string>
#include <vector>

#include "invoke.hpp"

namespace jni_host {

/// Whether the Java class declares the native static (the rows do not say).
bool is_static_native(const Row& row);

/// The value as the dump shows it.
std::string show(const Value& value);

/// Calls the native `name` with `args.size()` parameters of the receiver's class or
/// one it inherits from, printing the call and its result.
Value call(Object* self, const std::string& name, const std::vector<Value>& args = {});
/// Calls the static native `name` of `cls`.
Value call_static(const std::string& cls, const std::string& name, const std::vector<Value>& args);
/// Calls `row` and prints it (a pending exception is printed and cleared).
Value call_row(const Row& row, Object* receiver, const std::vector<Value>& args);

/// The wrapper object a result holds: itself, or an Optional's value; null if none.
Object* wrapper_in(const Value& value);

/// Calls every getter of `object` (every native without parameters but destroy),
/// or walks it to its end and past it when it is an iterator, and explores and
/// destroys each wrapper object that comes out, before `object` itself is left.
/// `depth` bounds the descent.
void explore(Object* object, int depth = 0);

/// Calls the object's destroy, if its class has one.
void destroy(Object* object);

/// Every native on a receiver destroyed (impl 0), with null and 0 arguments; each
/// must answer its default. Static natives without reference parameters (the version
/// queries) are only called.
void call_on_destroyed_receivers();

/// Every native with a reference parameter of `object`'s class, called with null
/// references and zeros; wrapper objects that come out are destroyed.
void call_with_null_arguments(Object* object);

}  // namespace jni_host
