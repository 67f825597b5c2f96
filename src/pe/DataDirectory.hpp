#pragma once
#include <jni.h>

#include "QUOR/PE/DataDirectory.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::pe {

/// quor.pe.DataDirectory: one entry of the data-directory table, borrowed from its binary.
class DataDirectory {
 public:
  static constexpr auto kClass = jni::Class{"quor/pe/DataDirectory", kImplConstructor, kImplField};
  using Family = JNI<DataDirectory, canbe_unique<QUOR::PE::DataDirectory>, kImplName>;

  static constexpr auto jni_get_rva = getter<Family, &QUOR::PE::DataDirectory::RVA, jint>;
  static constexpr auto jni_get_size = getter<Family, &QUOR::PE::DataDirectory::size, jint>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getRVA", jni_get_rva>(), native<"getSize", jni_get_size>(),
              native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::pe
