#pragma once
#include <cstdint>

namespace QUOR::PE {

/// The code-integrity record embedded in the load configuration
/// (IMAGE_LOAD_CONFIG_CODE_INTEGRITY).
class CodeIntegrity {
 public:
  CodeIntegrity() = default;
  CodeIntegrity(uint16_t flags, uint16_t catalog, uint32_t catalog_offset, uint32_t reserved)
      : flags_(flags), catalog_(catalog), catalog_offset_(catalog_offset), reserved_(reserved) {}
  CodeIntegrity(const CodeIntegrity&) = default;
  CodeIntegrity& operator=(const CodeIntegrity&) = default;
  virtual ~CodeIntegrity();

  static constexpr uint32_t SIZE = 12;

  uint16_t flags() const { return flags_; }
  uint16_t catalog() const { return catalog_; }
  uint32_t catalog_offset() const { return catalog_offset_; }
  uint32_t reserved() const { return reserved_; }

 private:
  uint16_t flags_ = 0;
  uint16_t catalog_ = 0;
  uint32_t catalog_offset_ = 0;
  uint32_t reserved_ = 0;
};

}  // namespace QUOR::PE
