#pragma once
#include <cstdint>

namespace QUOR::PE {

/// One entry of the optional header's data-directory table: where a table of the
/// image lives (its RVA) and how large it is.
class DataDirectory {
 public:
  /// The index of an entry in the table.
  enum class TYPES : uint32_t {
    EXPORT_TABLE = 0,
    IMPORT_TABLE = 1,
    RESOURCE_TABLE = 2,
    EXCEPTION_TABLE = 3,
    CERTIFICATE_TABLE = 4,
    BASE_RELOCATION_TABLE = 5,
    DEBUG_DIR = 6,
    ARCHITECTURE = 7,
    GLOBAL_PTR = 8,
    TLS_TABLE = 9,
    LOAD_CONFIG_TABLE = 10,
    BOUND_IMPORT = 11,
    IAT = 12,
    DELAY_IMPORT_DESCRIPTOR = 13,
    CLR_RUNTIME_HEADER = 14,
    RESERVED = 15,
  };
  static constexpr uint32_t MAX_ENTRIES = 16;

  DataDirectory() = default;
  DataDirectory(TYPES type, uint32_t rva, uint32_t size) : type_(type), rva_(rva), size_(size) {}
  DataDirectory(const DataDirectory&) = default;
  DataDirectory& operator=(const DataDirectory&) = default;
  virtual ~DataDirectory();

  TYPES type() const { return type_; }
  uint32_t RVA() const { return rva_; }
  uint32_t size() const { return size_; }

 private:
  TYPES type_ = TYPES::EXPORT_TABLE;
  uint32_t rva_ = 0;
  uint32_t size_ = 0;
};

}  // namespace QUOR::PE
