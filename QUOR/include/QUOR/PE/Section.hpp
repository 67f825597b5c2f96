#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace QUOR::PE {

/// One entry of the section table.
class Section {
 public:
  Section(std::string name, uint32_t virtual_address, uint32_t virtual_size,
          uint32_t pointerto_raw_data, uint32_t sizeof_raw_data, uint32_t characteristics)
      : name_(std::move(name)),
        virtual_address_(virtual_address),
        virtual_size_(virtual_size),
        pointerto_raw_data_(pointerto_raw_data),
        sizeof_raw_data_(sizeof_raw_data),
        characteristics_(characteristics) {}

  /// The name, with a long name ("/4") resolved through the COFF string table when
  /// the parser was asked to and the table holds it.
  const std::string& name() const { return name_; }
  uint32_t virtual_address() const { return virtual_address_; }
  uint32_t virtual_size() const { return virtual_size_; }
  uint32_t pointerto_raw_data() const { return pointerto_raw_data_; }
  uint32_t sizeof_raw_data() const { return sizeof_raw_data_; }
  uint32_t characteristics() const { return characteristics_; }

 private:
  std::string name_;
  uint32_t virtual_address_;
  uint32_t virtual_size_;
  uint32_t pointerto_raw_data_;
  uint32_t sizeof_raw_data_;
  uint32_t characteristics_;
};

}  // namespace QUOR::PE
