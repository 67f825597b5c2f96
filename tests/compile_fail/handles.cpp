// Owning handles that must not compile, built per case by the compile_fail_* tests;
// without a case it is the well-formed control.
#include <memory>

#include "handle.hpp"

namespace {

struct Plain {};
struct PlainKind : Plain {};
struct Polymorphic {
  virtual ~Polymorphic() = default;
};
struct PolymorphicKind : Polymorphic {};

template <class Holder, class Object>
void own() {
  using traits = quor_jni::holder_traits<Holder>;
  // as destroy() frees it (unclaimed: no tracker, so no environment is used)
  quor_jni::cleanup::free_destroyed(nullptr, traits::make(std::make_unique<Object>()));
}

}  // namespace

void own_for_the_compile_test() {
#if defined(CASE_OWNING_BASE_WITHOUT_VIRTUAL_DESTRUCTOR)
  // Deleted as a Plain, the PlainKind would be freed with the wrong size.
  own<quor_jni::canbe_unique<Plain>, PlainKind>();
#elif defined(CASE_UNIQUE_BASE_WITHOUT_VIRTUAL_DESTRUCTOR)
  own<std::unique_ptr<Plain>, PlainKind>();
#else
  own<quor_jni::canbe_unique<Plain>, Plain>();
  own<quor_jni::canbe_unique<Polymorphic>, PolymorphicKind>();
  own<std::unique_ptr<Polymorphic>, PolymorphicKind>();
#endif
}
