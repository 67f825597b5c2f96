#pragma once
#include <cstdint>

namespace QUOR::PE {

/// One entry of the exception table (directory 3, the .pdata function table), in the
/// form its architecture gives it. The binary owns its entries, in file order.
class ExceptionInfo {
 public:
  /// The form of the entry.
  enum class ARCH : uint32_t { UNKNOWN = 0, ARM64 = 1, X86_64 = 2 };

  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
  virtual ~ExceptionInfo();

  ARCH arch() const { return arch_; }
  /// The begin address of the function the entry describes.
  uint32_t rva() const { return rva_; }
  /// The file offset of the entry itself.
  uint32_t offset() const { return offset_; }

 protected:
  ExceptionInfo(ARCH arch, uint32_t rva, uint32_t offset)
      : arch_(arch), rva_(rva), offset_(offset) {}

 private:
  ARCH arch_;
  uint32_t rva_;
  uint32_t offset_;
};

}  // namespace QUOR::PE
