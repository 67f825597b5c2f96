#pragma once
// Class descriptions: what native code uses of a Java class, written once as a
// constexpr object, its constructor and fields typed by the C++ types that stand for
// their Java types (descriptor.hpp),
//
//   static constexpr auto kClass = jni::Class{"quor/elf/Binary", jni::Constructor{jlong{}},
//                                             jni::Field{"impl", jlong{}}};
//
// and its methods, which name JDK classes, by their descriptors written out.
//
// Declared with `auto =`, not as `jni::Class kClass{...}`: a variable whose own
// declaration deduces the class template's arguments is placed by mingw's GCC in
// .data in some objects and .rdata in others, two definitions that the linker
// refuses to fold; the type deduced from the initialiser is const in every object.
//
// and looked up through the caches of class_ref.hpp by name at compile time:
// jni::FieldId<kClass, "impl">() fails to compile if kClass has no field "impl".
#include <array>
#include <cstddef>
#include <string_view>

#include "jni/descriptor.hpp"

namespace jni {

/// The constructor native code calls: Constructor{jlong{}} is "(J)V", made from the
/// types of its parameters (given as values); Constructor{"(J)V"} writes it out.
struct Constructor {
  const char* signature = nullptr;

  constexpr explicit Constructor(const char* written) : signature(written) {}
  template <class... Parameters>
  constexpr explicit Constructor(Parameters...)
      : signature(method_descriptor<void(Parameters...)>.c_str()) {}
};
/// A field: Field{"impl", jlong{}} is "impl" of descriptor "J", made from its type;
/// Field{"impl", "J"} writes it out.
struct Field {
  const char* name = nullptr;
  const char* signature = nullptr;

  constexpr Field() = default;
  constexpr Field(const char* field_name, const char* written)
      : name(field_name), signature(written) {}
  template <class T>
  constexpr Field(const char* field_name, T)
      : name(field_name), signature(descriptor_of<T>.c_str()) {}
};
struct Method {
  const char* name = nullptr;
  const char* signature = nullptr;
};
struct StaticMethod {
  const char* name = nullptr;
  const char* signature = nullptr;
};

namespace detail {
template <class T, class... Ms>
inline constexpr size_t kCount = (size_t{0} + ... + (std::is_same_v<T, Ms> ? 1 : 0));
}

template <size_t kFields, size_t kMethods, size_t kStatics>
struct Class {
  static constexpr size_t npos = static_cast<size_t>(-1);

  template <class... Members>
  constexpr explicit Class(const char* class_name, Members... members) : name(class_name) {
    (add(members), ...);
  }

  constexpr size_t field_index(std::string_view n) const { return find(fields, n); }
  constexpr size_t method_index(std::string_view n) const { return find(methods, n); }
  constexpr size_t static_method_index(std::string_view n) const { return find(static_methods, n); }

  /// Slash-separated binary name ("quor/elf/Binary$RelocationsIterator").
  const char* name;
  /// Signature of the constructor native code calls, or null.
  const char* constructor = nullptr;
  std::array<Field, kFields> fields{};
  std::array<Method, kMethods> methods{};
  std::array<StaticMethod, kStatics> static_methods{};

 private:
  template <class Array>
  static constexpr size_t find(const Array& members, std::string_view n) {
    for (size_t i = 0; i < members.size(); ++i) {
      if (std::string_view(members[i].name) == n) return i;
    }
    return npos;
  }
  constexpr void add(Constructor c) { constructor = c.signature; }
  constexpr void add(Field f) { fields[field_count_++] = f; }
  constexpr void add(Method m) { methods[method_count_++] = m; }
  constexpr void add(StaticMethod m) { static_methods[static_count_++] = m; }

  size_t field_count_ = 0;
  size_t method_count_ = 0;
  size_t static_count_ = 0;
};

template <class... Members>
Class(const char*, Members...)
    -> Class<detail::kCount<Field, Members...>, detail::kCount<Method, Members...>,
             detail::kCount<StaticMethod, Members...>>;

}  // namespace jni
