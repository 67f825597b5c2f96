#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "QUOR/Binary.hpp"
#include "QUOR/PE/DataDirectory.hpp"
#include "QUOR/PE/ExceptionInfo.hpp"
#include "QUOR/PE/ExceptionList.hpp"
#include "QUOR/PE/LoadConfiguration.hpp"
#include "QUOR/PE/RuntimeFunctionAArch64.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"
#include "QUOR/PE/Section.hpp"
#include "QUOR/PE/enums.hpp"
#include "QUOR/PE/unwind_aarch64/PackedFunction.hpp"
#include "QUOR/PE/unwind_aarch64/UnpackedFunction.hpp"
#include "QUOR/iterators.hpp"
#include "QUOR/list_memory.hpp"
#include "QUOR/stable_list.hpp"

namespace QUOR::PE {

class Parser;

/// A parsed PE32 or PE32+ image. It owns everything reached through it; what it hands
/// out stays where it is for the life of the binary.
class Binary : public QUOR::Binary {
 public:
  using sections_t = std::vector<Section>;
  using it_sections = ref_iterator<sections_t&>;
  /// The exception entries in file order; they live in the binary's exception_blocks_t.
  using exceptions_t = ExceptionList;
  using it_exceptions = ref_iterator<exceptions_t&>;

  /// Where the exception entries are kept: one slot per entry, in file order, sized
  /// once when the table is read; the unwind records they point to, each decoded
  /// once however many entries share it; and the buffers the records' spans point
  /// into.
  struct exception_blocks_t {
    std::unique_ptr<ExceptionSlot[], list_free> entries;
    size_t nb_entries = 0;
    stable_list<RuntimeFunctionX64::unwind_info_t> x64_unwind;
    stable_list<unwind_aarch64::UnpackedFunction::xdata_t> arm64_xdata;
    std::vector<uint8_t> unwind_codes;
    std::vector<unwind_aarch64::UnpackedFunction::epilog_scope_t> epilog_scopes;
  };

  ~Binary() override;

  FORMATS format() const override { return FORMATS::PE; }
  ARCHITECTURES architecture() const override;
  bool is_64bit() const override { return type_ == PE_TYPE::PE32_PLUS; }
  ENDIANNESS endianness() const override { return ENDIANNESS::LITTLE; }
  // imagebase(): the optional header's ImageBase.
  /// A file offset inside the headers maps to itself as an RVA; one inside a
  /// section's raw data maps through that section. The address is imagebase() + RVA,
  /// or `slide` + RVA with a non-zero `slide`.
  result<uint64_t> offset_to_virtual_address(uint64_t offset, uint64_t slide = 0) const override;

  PE_TYPE type() const { return type_; }
  /// The COFF header's Machine field (see MACHINE_TYPES).
  uint16_t machine() const { return machine_; }
  uint32_t entrypoint() const { return entrypoint_; }
  uint32_t sizeof_headers() const { return sizeof_headers_; }
  /// NumberOfRvaAndSizes as the optional header gives it.
  uint32_t numberof_rva_and_sizes() const { return numberof_rva_and_sizes_; }

  /// The data-directory entry of `type`, or null when the table does not reach it.
  const DataDirectory* data_directory(DataDirectory::TYPES type) const;
  DataDirectory* data_directory(DataDirectory::TYPES type);

  it_sections sections() { return it_sections(sections_); }
  const sections_t& section_entries() const { return sections_; }
  size_t nb_sections() const { return sections_.size(); }

  /// The load configuration, or null when the image has none that parses.
  const LoadConfiguration* load_configuration() const { return load_configuration_.get(); }
  LoadConfiguration* load_configuration() { return load_configuration_.get(); }

  /// The exception table's entries, in file order.
  it_exceptions exceptions() { return it_exceptions(exceptions_); }
  const exceptions_t& exception_entries() const { return exceptions_; }

  /// The file offset at which `rva` lies, when it lies in the headers or in a section's
  /// raw data.
  std::optional<uint64_t> rva_to_offset(uint64_t rva) const;
  /// The RVAs around `rva` that rva_to_offset maps through the same place: [begin, end)
  /// lies at the file offsets [offset, offset + end - begin). Empty where `rva` maps
  /// nowhere. For callers that map many nearby RVAs.
  struct rva_run_t {
    uint64_t begin = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
  };
  rva_run_t rva_run(uint64_t rva) const;

 private:
  friend class Parser;
  Binary() = default;

  /// Sorts the section ranges used by rva_to_offset; called once the table is read.
  void index_sections();

  PE_TYPE type_ = PE_TYPE::PE32;
  uint16_t machine_ = 0;
  uint32_t entrypoint_ = 0;
  uint32_t sizeof_headers_ = 0;
  uint32_t numberof_rva_and_sizes_ = 0;
  std::vector<DataDirectory> data_directories_;
  sections_t sections_;
  std::vector<const Section*> by_address_;
  std::unique_ptr<LoadConfiguration> load_configuration_;
  exception_blocks_t exception_blocks_;
  exceptions_t exceptions_;
};

}  // namespace QUOR::PE
