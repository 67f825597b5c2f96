#include "driver.hpp"

#include <cstdio>
#include <set>

namespace jni_host {
namespace {

constexpr int kMaxDepth = 4;
// No walk of the test files is longer; one that is has lost its end.
constexpr long kMaxWalk = 1000000;

bool is_wrapper(const Object* o) { return o != nullptr && o->fields.count("impl") != 0; }

// The string escaped to ASCII, its paths replaced first (a backslash is escaped).
std::string quoted(const std::u16string& raw) {
  const std::u16string text = utf16_of(without_replaced(utf8_of(raw)));
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out + "\"";
}

std::string show_object(const Object* o) {
  if (o == nullptr) return "null";
  const std::string& cls = o->cls->name;
  if (cls == "java/lang/String") return quoted(o->text);
  if (cls == "[B") {
    std::string out = "byte[" + std::to_string(o->bytes.size()) + "]";
    for (jbyte b : o->bytes) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned>(static_cast<unsigned char>(b)));
      out += hex;
    }
    return out;
  }
  if (cls == "java/util/Optional")
    return o->present ? "Optional[" + show_object(o->value) + "]" : "Optional.empty";
  if (cls == "java/util/OptionalLong" || cls == "java/util/OptionalInt") {
    const std::string name = cls.substr(cls.rfind('/') + 1);
    return o->present ? name + "[" + std::to_string(o->number) + "]" : name + ".empty";
  }
  if (!o->constant.empty()) return cls + "." + o->constant;
  if (is_wrapper(o)) {
    return "#" + std::to_string(o->id) + " " + cls + (o->fields.at("impl") == 0 ? " (impl 0)" : "");
  }
  if (!o->constructor_args.empty()) {
    std::string out = cls + "(";
    for (size_t i = 0; i < o->constructor_args.size(); ++i) {
      out += (i ? ", " : "") + std::to_string(o->constructor_args[i]);
    }
    return out + ")";
  }
  return cls;
}

std::string show_args(const std::vector<Value>& args) {
  std::string out;
  for (const Value& a : args) out += (out.empty() ? "" : ", ") + show(a);
  return out;
}

// The rows of `cls` and of the classes it inherits from, the class's own first.
std::vector<const Row*> rows_of(const HostClass* cls) {
  std::vector<const Row*> out;
  std::set<std::string> seen;  // name + signature: an override hides what it overrides
  for (const HostClass* c = cls; c != nullptr; c = c->super) {
    for (const Row& row : rows()) {
      if (row.cls == c->name && !is_static_native(row) &&
          seen.insert(row.name + row.signature).second) {
        out.push_back(&row);
      }
    }
  }
  return out;
}

size_t parameter_count(const std::string& signature) {
  size_t count = 0;
  for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i, ++count) {
    while (signature[i] == '[') ++i;
    if (signature[i] == 'L') i = signature.find(';', i);
  }
  return count;
}

const Row* find_row(const HostClass* cls, const std::string& name, size_t arity) {
  for (const Row* row : rows_of(cls)) {
    if (row->name == name && parameter_count(row->signature) == arity) return row;
  }
  return nullptr;
}

bool has_reference_parameter(const std::string& signature) {
  const std::string parameters = signature.substr(1, signature.find(')') - 1);
  return parameters.find_first_of("L[") != std::string::npos;
}

// A destroyed receiver's answer: 0 or false, null, an empty Optional, or the receiver.
bool is_default(const Value& v, const Object* receiver) {
  if (v.kind == 'V') return true;
  if (v.kind != 'L') return v.number == 0;
  const Object* o = v.object;
  if (o == nullptr || o == receiver) return true;
  const std::string& cls = o->cls->name;
  return (cls == "java/util/Optional" || cls == "java/util/OptionalLong" ||
          cls == "java/util/OptionalInt") &&
         !o->present;
}

std::vector<Value> zero_args(const std::string& signature) {
  std::vector<Value> args;
  for (size_t i = 1; i < signature.size() && signature[i] != ')'; ++i) {
    const bool reference = signature[i] == 'L' || signature[i] == '[';
    while (signature[i] == '[') ++i;
    if (signature[i] == 'L') i = signature.find(';', i);
    args.push_back(reference ? object(nullptr) : number(0));
  }
  return args;
}

void walk(Object* iterator, const Row& has_next, const Row& next, int depth) {
  long steps = 0;
  while (call_row(has_next, iterator, {}).number != 0) {
    if (++steps > kMaxWalk) {
      fault("a walk that does not end: " + iterator->cls->name);
      return;
    }
    Object* element = wrapper_in(call_row(next, iterator, {}));
    if (element == nullptr) {
      fault("next() gave no element although hasNext() said there was one");
      return;
    }
    const auto owner = element->references.find("owner");
    if (owner == element->references.end() || owner->second != iterator) {
      fault("an element does not keep the iterator it came from reachable");
    }
    const auto holder = iterator->references.find("owner");
    if (holder == iterator->references.end() || holder->second == nullptr) {
      fault("an iterator does not keep what holds its list reachable");
    }
    explore(element, depth + 1);
    destroy(element);
  }
  say("  (past the end)");
  Object* beyond = wrapper_in(call_row(next, iterator, {}));
  if (beyond != nullptr) destroy(beyond);
  call_row(has_next, iterator, {});
}

}  // namespace

bool is_static_native(const Row& row) {
  const std::string& cls = row.cls;
  const bool utils = cls.size() >= 6 && cls.compare(cls.size() - 6, 6, "/Utils") == 0;
  // Classes of static natives that act on the object they take.
  const bool natives = cls.size() >= 7 && cls.compare(cls.size() - 7, 7, "Natives") == 0;
  // The bridge's own classes (quor.internal.Cleanup, Checked) have static natives only.
  const bool internal = cls.rfind("quor/internal/", 0) == 0;
  return utils || natives || internal || row.name == "parse" ||
         (cls == "quor/dwarf/Editor" && row.name == "forBinary");
}

std::string show(const Value& value) {
  switch (value.kind) {
    case 'V': return "void";
    case 'Z': return value.number ? "true" : "false";
    case 'L': return show_object(value.object);
    default: return std::to_string(value.number);
  }
}

Value call_row(const Row& row, Object* receiver, const std::vector<Value>& args) {
  const bool is_static = is_static_native(row);
  std::string line =
      "call " + (is_static ? row.cls : show_object(receiver)) + "." + row.name + row.signature;
  if (!args.empty()) line += " (" + show_args(args) + ")";
  say(line);
  Object* target = is_static ? find_class(row.cls)->mirror : receiver;
  const Value result = invoke(row, is_static, target, args);
  if (exception_pending()) {
    say("  threw " + pending_exception_class());
    clear_exception();
  }
  say("  = " + show(result));
  return result;
}

Value call(Object* self, const std::string& name, const std::vector<Value>& args) {
  const Row* row = self ? find_row(self->cls, name, args.size()) : nullptr;
  if (row == nullptr) {
    fault("no native " + name + " with " + std::to_string(args.size()) + " parameters for " +
          show_object(self));
    return {};
  }
  return call_row(*row, self, args);
}

Value call_static(const std::string& cls, const std::string& name, const std::vector<Value>& args) {
  for (const Row& row : rows()) {
    if (row.cls == cls && row.name == name && parameter_count(row.signature) == args.size() &&
        is_static_native(row)) {
      return call_row(row, nullptr, args);
    }
  }
  fault("no static native " + cls + "." + name);
  return {};
}

Object* wrapper_in(const Value& value) {
  if (value.kind != 'L' || value.object == nullptr) return nullptr;
  Object* o = value.object;
  if (o->cls->name == "java/util/Optional") o = o->present ? o->value : nullptr;
  return is_wrapper(o) ? o : nullptr;
}

void explore(Object* object, int depth) {
  const std::vector<const Row*> natives = rows_of(object->cls);
  const Row* has_next = nullptr;
  const Row* next = nullptr;
  for (const Row* row : natives) {
    if (row->name == "hasNext" && row->signature == "()Z") has_next = row;
    if (row->name == "next" && row->signature.rfind("()L", 0) == 0) next = row;
  }
  if (has_next && next) {
    walk(object, *has_next, *next, depth);
    return;
  }
  for (const Row* row : natives) {
    if (row->name == "destroy") continue;
    if (row->signature.rfind("()", 0) != 0) {
      // Natives of numbers only (an offset and a slide): at 0, inside and past any file.
      if (has_reference_parameter(row->signature)) continue;
      for (jlong n : {jlong{0}, jlong{0x40}, jlong{-1}}) {
        call_row(*row, object, std::vector<Value>(parameter_count(row->signature), number(n)));
      }
      continue;
    }
    Object* child = wrapper_in(call_row(*row, object, {}));
    if (child == nullptr || child == object) continue;
    if (depth < kMaxDepth) explore(child, depth + 1);
    destroy(child);
  }
}

void destroy(Object* object) {
  if (const Row* row = find_row(object->cls, "destroy", 0)) call_row(*row, object, {});
}

void call_on_destroyed_receivers() {
  for (const Row& row : rows()) {
    const bool is_static = is_static_native(row);
    Object* receiver = nullptr;
    if (!is_static) {
      receiver = new_object(find_class(row.cls));
      receiver->fields["impl"] = 0;
    }
    const Value result = call_row(row, receiver, zero_args(row.signature));
    if (is_static && !has_reference_parameter(row.signature)) continue;  // only called
    if (!is_default(result, receiver)) {
      fault(row.cls + "." + row.name + row.signature + " answered " + show(result) +
            " instead of its default");
    }
  }
}

void call_with_null_arguments(Object* object) {
  for (const Row* row : rows_of(object->cls)) {
    if (!has_reference_parameter(row->signature)) continue;
    Object* made = wrapper_in(call_row(*row, object, zero_args(row->signature)));
    if (made != nullptr && made != object) destroy(made);
  }
}

}  // namespace jni_host
