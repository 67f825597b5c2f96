#pragma once
// Calls a registered native through its pointer, as the JVM would: with the calling
// thread's JNIEnv, the receiver (an object, or the class for a static native) and
// the arguments, each passed as the C type its descriptor stands for, inside a
// frame of local references that is dropped on return.
#include <string>
#include <vector>

#include "jvm.hpp"

namespace jni_host {

/// An argument or a result. kind: V (none), Z B S I J (number), L (object or null).
struct Value {
  char kind = 'V';
  jlong number = 0;
  Object* object = nullptr;
};

inline Value number(jlong n) { return {'J', n, nullptr}; }
inline Value object(Object* o) { return {'L', 0, o}; }

/// Whether the host can pass the parameters and take the result of `signature`;
/// the reason when it cannot.
std::string unsupported_shape(const std::string& signature);

/// Calls `row` on `receiver` (for a static native: the class's mirror) with `args`,
/// which must have one Value per parameter: numbers for primitives, objects for
/// references.
Value invoke(const Row& row, bool is_static, Object* receiver, const std::vector<Value>& args);

}  // namespace jni_host
