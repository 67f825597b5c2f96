#pragma once
#include <jni.h>

#include "QUOR/MachO/EnumToString.hpp"
#include "QUOR/MachO/Header.hpp"
#include "accessors.hpp"
#include "handle.hpp"
#include "jni/class.hpp"
#include "native_method.hpp"
#include "wrapper_class.hpp"

namespace quor_jni::macho {

/// quor.macho.Header: the header of a Mach-O image, borrowed from its binary.
class Header {
 public:
  static constexpr auto kClass = jni::Class{"quor/macho/Header", kImplConstructor, kImplField};
  using Family = JNI<Header, QUOR::MachO::Header*, kImplName>;
  using CpuType =
      java::lang::EnumConstant<QUOR::MachO::Header::CPU_TYPE, "quor/macho/Header$CpuType">;
  using FileType =
      java::lang::EnumConstant<QUOR::MachO::Header::FILE_TYPE, "quor/macho/Header$FileType">;

  static constexpr auto jni_get_cpu_type = getter<Family, &QUOR::MachO::Header::cpu_type, CpuType>;
  static constexpr auto jni_get_file_type =
      getter<Family, &QUOR::MachO::Header::file_type, FileType>;
  /// The raw 32 bits: a subtype with its high bit set reads as negative.
  static constexpr auto jni_get_cpu_sub_type =
      getter<Family, &QUOR::MachO::Header::cpu_subtype, jint>;
  static constexpr auto jni_destroy = &Family::jni_destroy;

  static inline const auto NATIVE_METHODS =
      natives(native<"getCpuType", jni_get_cpu_type>(), native<"getFileType", jni_get_file_type>(),
              native<"getCpuSubType", jni_get_cpu_sub_type>(), native<"destroy", jni_destroy>());
};

}  // namespace quor_jni::macho
