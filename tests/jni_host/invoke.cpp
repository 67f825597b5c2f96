#include "invoke.hpp"

#include <type_traits>

namespace jni_host {
namespace {

// What a descriptor's parameter or result is passed as.
enum class Type {
  kVoid,
  kBoolean,
  kByte,
  kShort,
  kInt,
  kLong,
  kString,
  kByteArray,
  kObject,
  kOther
};

// The natives of the bridge take at most this many arguments.
constexpr size_t kMaxArgs = 3;

Type next_type(const std::string& s, size_t& i) {
  const char c = s[i++];
  switch (c) {
    case 'V': return Type::kVoid;
    case 'Z': return Type::kBoolean;
    case 'B': return Type::kByte;
    case 'S': return Type::kShort;
    case 'I': return Type::kInt;
    case 'J': return Type::kLong;
    case 'L': {
      const size_t end = s.find(';', i);
      if (end == std::string::npos) return Type::kOther;
      const bool is_string = s.compare(i, end - i, "java/lang/String") == 0;
      i = end + 1;
      return is_string ? Type::kString : Type::kObject;
    }
    case '[':
      if (i < s.size() && s[i] == 'B') {
        ++i;
        return Type::kByteArray;
      }
      return Type::kOther;
    default: return Type::kOther;  // char, float, double and arrays of others
  }
}

struct Shape {
  std::vector<Type> parameters;
  Type result = Type::kOther;
};

Shape shape_of(const std::string& signature) {
  Shape shape;
  if (signature.empty() || signature[0] != '(') return shape;
  size_t i = 1;
  while (i < signature.size() && signature[i] != ')')
    shape.parameters.push_back(next_type(signature, i));
  if (i + 1 < signature.size()) {
    ++i;
    shape.result = next_type(signature, i);
  }
  return shape;
}

Value to_value(jboolean v) { return {'Z', v ? 1 : 0, nullptr}; }
Value to_value(jbyte v) { return {'B', v, nullptr}; }
Value to_value(jshort v) { return {'S', v, nullptr}; }
Value to_value(jint v) { return {'I', v, nullptr}; }
Value to_value(jlong v) { return {'J', v, nullptr}; }
Value to_value(jobject v) { return {'L', 0, resolve(v, "the native's result")}; }

template <class R, class Receiver, class... A>
Value call_typed(void* function, Receiver receiver, A... args) {
  using Function = R(JNICALL*)(JNIEnv*, Receiver, A...);
  auto typed = reinterpret_cast<Function>(function);
  if constexpr (std::is_void_v<R>) {
    typed(env(), receiver, args...);
    return {};
  } else {
    return to_value(typed(env(), receiver, args...));
  }
}

template <class R, class Receiver, class... Done>
Value with_args(void* function, Receiver receiver, const Type* types, const Value* args,
                size_t left, Done... done) {
  if (left == 0) return call_typed<R, Receiver>(function, receiver, done...);
  if constexpr (sizeof...(Done) < kMaxArgs) {
    switch (*types) {
      case Type::kLong:
        return with_args<R>(function, receiver, types + 1, args + 1, left - 1, done...,
                            static_cast<jlong>(args->number));
      case Type::kInt:
        return with_args<R>(function, receiver, types + 1, args + 1, left - 1, done...,
                            static_cast<jint>(args->number));
      case Type::kString:
        return with_args<R>(function, receiver, types + 1, args + 1, left - 1, done...,
                            static_cast<jstring>(local_ref(args->object)));
      case Type::kObject:
        return with_args<R>(function, receiver, types + 1, args + 1, left - 1, done...,
                            local_ref(args->object));
      default: break;
    }
  }
  fault("the host cannot pass these parameters");
  return {};
}

template <class Receiver>
Value dispatch(const Shape& shape, void* function, Receiver receiver,
               const std::vector<Value>& args) {
  const Type* types = shape.parameters.data();
  const size_t n = shape.parameters.size();
  if (n == 0) {
    switch (shape.result) {
      case Type::kBoolean: return call_typed<jboolean>(function, receiver);
      case Type::kByte: return call_typed<jbyte>(function, receiver);
      case Type::kShort: return call_typed<jshort>(function, receiver);
      case Type::kInt: return call_typed<jint>(function, receiver);
      case Type::kLong: return call_typed<jlong>(function, receiver);
      case Type::kString: return call_typed<jstring>(function, receiver);
      case Type::kByteArray: return call_typed<jbyteArray>(function, receiver);
      default: break;
    }
  }
  switch (shape.result) {
    case Type::kVoid: return with_args<void>(function, receiver, types, args.data(), n);
    case Type::kBoolean: return with_args<jboolean>(function, receiver, types, args.data(), n);
    case Type::kObject: return with_args<jobject>(function, receiver, types, args.data(), n);
    case Type::kLong: return with_args<jlong>(function, receiver, types, args.data(), n);
    case Type::kByteArray: return with_args<jbyteArray>(function, receiver, types, args.data(), n);
    default: fault("the host cannot take this result"); return {};
  }
}

}  // namespace

std::string unsupported_shape(const std::string& signature) {
  const Shape shape = shape_of(signature);
  if (shape.parameters.size() > kMaxArgs) return "more than 3 parameters";
  for (Type t : shape.parameters) {
    if (t != Type::kLong && t != Type::kInt && t != Type::kString && t != Type::kObject) {
      return "a parameter other than long, int, String or an object";
    }
  }
  switch (shape.result) {
    case Type::kVoid:
    case Type::kBoolean:
    case Type::kObject:
    case Type::kLong:
    case Type::kByteArray: return "";
    case Type::kByte:
    case Type::kShort:
    case Type::kInt:
    case Type::kString: return shape.parameters.empty() ? "" : "this result after parameters";
    default: return "its result";
  }
}

Value invoke(const Row& row, bool is_static, Object* receiver, const std::vector<Value>& args) {
  const Shape shape = shape_of(row.signature);
  if (const std::string why = unsupported_shape(row.signature); !why.empty()) {
    fault("the host cannot call " + row.cls + "." + row.name + row.signature + ": " + why);
    return {};
  }
  if (args.size() != shape.parameters.size()) {
    fault("wrong number of arguments for " + row.cls + "." + row.name + row.signature);
    return {};
  }
  push_frame();
  Value result;
  if (is_static) {
    result = dispatch(shape, row.function, static_cast<jclass>(local_ref(receiver)), args);
  } else {
    result = dispatch(shape, row.function, local_ref(receiver), args);
  }
  pop_frame();
  return result;
}

}  // namespace jni_host
