#include "pe/ExceptionInfo.hpp"

#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "pe/RuntimeFunctionAArch64.hpp"
#include "pe/RuntimeFunctionX64.hpp"
#include "pe/aarch64/PackedFunction.hpp"
#include "pe/aarch64/UnpackedFunction.hpp"

namespace quor_jni::pe {

jobject ExceptionInfo::wrap(QUOR::PE::ExceptionInfo& entry) {
  using Arch = QUOR::PE::ExceptionInfo::ARCH;
  using Flag = QUOR::PE::RuntimeFunctionAArch64::PACKED_FLAGS;
  if (entry.arch() == Arch::X86_64) {
    return Handle::create<RuntimeFunctionX64>(static_cast<QUOR::PE::RuntimeFunctionX64&>(entry));
  }
  if (entry.arch() != Arch::ARM64) return nullptr;
  auto& arm64 = static_cast<QUOR::PE::RuntimeFunctionAArch64&>(entry);
  switch (arm64.flag()) {
    case Flag::UNPACKED: return Handle::create<aarch64::UnpackedFunction>(arm64);
    case Flag::PACKED:
    case Flag::PACKED_FRAGMENT: return Handle::create<aarch64::PackedFunction>(arm64);
    default: return nullptr;
  }
}

}  // namespace quor_jni::pe
