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

namespace quor_jni::pe {

/// quor.pe.Binary: a parsed PE image, owned through the generic binary handle.
class Binary {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/Binary", jni::Constructor{"(J)V"}};
  using Handle = generic::Binary::Handle;

  /// quor.pe.Binary$ExceptionsIterator over the image's exception entries; each
  /// becomes an object of the class ExceptionInfo::wrap chooses.
  class ExceptionsIterator {
   public:
    static constexpr auto kClass = jni::Class{"quor/pe/Binary$ExceptionsIterator",
                                              jni::Constructor{"(J)V"}, jni::Field{"impl", "J"}};
    using Walk =
        Iterator<ExceptionsIterator, QUOR::PE::Binary::it_exceptions, ExceptionInfo, "impl">;

    static bool register_natives(JNIEnv* env);

    static inline const auto NATIVE_METHODS =
        natives(native<"hasNext", "()Z", &Walk::jni_has_next>(),
                native<"next", "()Lquor/pe/ExceptionInfo;", &Walk::jni_next>(),
                native<"destroy", "()V", &Walk::jni_destroy>());
  };

  static bool register_natives(JNIEnv* env);

  static jobject jni_parse(JNIEnv* env, jclass cls, jstring path);
  static constexpr auto jni_get_load_configuration =
      getter<Handle,
             static_cast<const QUOR::PE::LoadConfiguration* (QUOR::PE::Binary::*)() const>(
                 &QUOR::PE::Binary::load_configuration),
             OptionalOf<LoadConfiguration>>;
  static jobject jni_get_load_configuration_dir(JNIEnv* env, jobject self);
  static constexpr auto jni_get_exceptions =
      getter<Handle, &QUOR::PE::Binary::exceptions, ExceptionsIterator::Walk>;
  static constexpr auto jni_destroy = &Handle::jni_destroy;

  static inline const auto NATIVE_METHODS = natives(
      static_native<"parse", "(Ljava/lang/String;)Lquor/pe/Binary;", &Binary::jni_parse>(),
      native<"getLoadConfiguration", "()Ljava/util/Optional;", jni_get_load_configuration>(),
      native<"getLoadConfigurationDir", "()Ljava/util/Optional;",
             &Binary::jni_get_load_configuration_dir>(),
      native<"getExceptions", "()Lquor/pe/Binary$ExceptionsIterator;", jni_get_exceptions>(),
      native<"destroy", "()V", jni_destroy>());
};

}  // namespace quor_jni::pe
