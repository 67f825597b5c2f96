#pragma once
#include <jni.h>

#include "QUOR/PE/Binary.hpp"
#include "accessors.hpp"
#include "generic/Binary.hpp"
#include "iterator.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "pe/DataDirectory.hpp"
#include "pe/ExceptionInfo.hpp"
#include "pe/LoadConfiguration.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe {

/// quor.pe.Binary: a parsed PE image, owned through the generic binary handle.
class Binary {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/Binary", kImplConstructor};
  using Family = generic::Binary::Family;

  static constexpr auto kExceptionsIteratorClass =
      jni::Class{"quor/pe/Binary$ExceptionsIterator", kImplConstructor, kImplField};
  /// quor.pe.Binary$ExceptionsIterator over the image's exception entries; each
  /// becomes an object of the class ExceptionInfo::wrap chooses.
  using ExceptionsIterator =
      Iterator<kExceptionsIteratorClass, QUOR::PE::Binary::it_exceptions, ExceptionInfo>;

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static constexpr auto jni_get_load_configuration =
      getter<Family,
             static_cast<const QUOR::PE::LoadConfiguration* (QUOR::PE::Binary::*)() const>(
                 &QUOR::PE::Binary::load_configuration),
             OptionalOf<LoadConfiguration>>;
  static jobject jni_get_load_configuration_dir(JNIEnv* env, jobject self);
  static constexpr auto jni_get_exceptions =
      getter<Family, &QUOR::PE::Binary::exceptions, ExceptionsIterator>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(static_native<"parse", &Binary::jni_parse, Binary(jstring)>(),
              native<"getLoadConfiguration", jni_get_load_configuration>(),
              native<"getLoadConfigurationDir", &Binary::jni_get_load_configuration_dir,
                     OptionalOf<DataDirectory>()>(),
              native<"getExceptions", jni_get_exceptions>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
