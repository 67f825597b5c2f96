#pragma once
// The code-integrity record embedded in the load configuration
// (IMAGE_LOAD_CONFIG_CODE_INTEGRITY); its fields are listed in CodeIntegrity.def.
#include <cstdint>

#include "QUOR/PE/field_width.hpp"

namespace QUOR::PE {

class CodeIntegrity {
 public:
  CodeIntegrity() = default;
  CodeIntegrity(const CodeIntegrity&) = default;
  CodeIntegrity& operator=(const CodeIntegrity&) = default;
  virtual ~CodeIntegrity();

  static constexpr uint32_t SIZE = 12;

#define QUOR_PE_CI_FIELD(name, pe_name, offset, width) \
  detail::unsigned_of_width<width> name() const { return name##_; }
#include "QUOR/PE/CodeIntegrity.def"

 private:
  friend class detail::LoadConfigurationParser;

#define QUOR_PE_CI_FIELD(name, pe_name, offset, width) detail::unsigned_of_width<width> name##_ = 0;
#include "QUOR/PE/CodeIntegrity.def"
};

}  // namespace QUOR::PE
