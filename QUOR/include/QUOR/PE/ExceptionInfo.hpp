#pragma once
#include <cstdint>

namespace QUOR::PE {

/// One entry of the exception table (directory 3, the .pdata function table), in the
/// form its architecture gives it. The binary owns its entries, in file order; they
/// are plain records kept by value, one block per form, so an entry is reached as its
/// form by arch() (and, for ARM64, RuntimeFunctionAArch64::flag()) and a static_cast.
class ExceptionInfo {
 public:
  /// The form of the entry.
  enum class ARCH : uint32_t { UNKNOWN = 0, ARM64 = 1, X86_64 = 2 };

  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;

  ARCH arch() const { return arch_; }
  /// The begin address of the function the entry describes.
  uint32_t rva() const { return rva_; }
  /// The file offset of the entry itself.
  uint32_t offset() const { return offset_; }

 protected:
  ExceptionInfo(ARCH arch, uint32_t rva, uint32_t offset)
      : arch_(arch), rva_(rva), offset_(offset) {}
  // Moved only while the binary fills its blocks.
  ExceptionInfo(ExceptionInfo&&) = default;
  ~ExceptionInfo() = default;

 private:
  ARCH arch_;
  uint32_t rva_;
  uint32_t offset_;
};

}  // namespace QUOR::PE
