#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QUOR/Binary.hpp"
#include "QUOR/ELF/DynamicEntry.hpp"
#include "QUOR/ELF/Header.hpp"
#include "QUOR/ELF/Relocation.hpp"
#include "QUOR/ELF/Section.hpp"
#include "QUOR/ELF/Segment.hpp"
#include "QUOR/iterators.hpp"
#include "QUOR/list_memory.hpp"

namespace QUOR::ELF {

class Parser;

/// A parsed ELF file. It owns every object it hands out, each list by value in one
/// block that does not change after the parse: a reference lives as long as the binary.
class Binary : public QUOR::Binary {
 public:
  using relocations_t = std::vector<Relocation, list_allocator<Relocation>>;
  using it_relocations = ref_iterator<relocations_t&>;
  using segments_t = std::vector<Segment>;
  using it_segments = ref_iterator<segments_t&>;
  using sections_t = std::vector<Section>;
  using it_sections = ref_iterator<sections_t&>;
  using dynamic_entries_t = std::vector<DynamicEntry>;
  using it_dynamic_entries = ref_iterator<dynamic_entries_t&>;

  /// Every relocation of the file: the entries of each SHT_REL, SHT_RELA and SHT_RELR
  /// section in section-header order (RELR expanded to one per address), or, for a
  /// file without section headers, those of the tables its dynamic segment names.
  it_relocations relocations() { return it_relocations(relocations_); }
  /// The program headers, in table order.
  it_segments segments() { return it_segments(segments_); }
  /// The section headers, in table order (index 0 included when the file has one).
  it_sections sections() { return it_sections(sections_); }
  /// The dynamic table up to its DT_NULL.
  it_dynamic_entries dynamic_entries() { return it_dynamic_entries(dynamic_entries_); }

  const Header& header() const { return header_; }
  /// The GNU build ID (the desc of the NT_GNU_BUILD_ID note, 20 bytes from most
  /// linkers), which names this build; empty when the file has none.
  const std::vector<uint8_t>& build_id() const { return build_id_; }
  /// The longest build ID kept: a longer note is taken for damage and ignored.
  static constexpr uint32_t kMaxBuildId = 64;
  /// The first section called `name`, or null.
  const Section* get_section(const std::string& name) const;
  /// The first PT_LOAD segment whose file range holds `offset`, or null.
  const Segment* segment_from_offset(uint64_t offset) const;

  FORMATS format() const override { return FORMATS::ELF; }
  ARCHITECTURES architecture() const override;
  bool is_64bit() const override { return header_.elf_class() == ELF_CLASS::ELF64; }
  ENDIANNESS endianness() const override;

  // imagebase(): the lowest p_vaddr of the PT_LOAD segments; 0 when there is none.

  /// The PT_LOAD segment whose file range holds `offset` maps it to
  /// p_vaddr + (offset - p_offset); a non-zero `slide` rebases that address as
  /// address - imagebase + slide. An offset that no segment holds is an error.
  result<uint64_t> offset_to_virtual_address(uint64_t offset, uint64_t slide = 0) const override;

 private:
  friend class Parser;
  explicit Binary(const Header& header) : header_(header) {}
  /// The lowest p_vaddr of the PT_LOAD segments, or 0.
  static uint64_t lowest_load_address(const segments_t& segments);

  Header header_;
  segments_t segments_;
  sections_t sections_;
  dynamic_entries_t dynamic_entries_;
  std::vector<uint8_t> build_id_;

 protected:
  relocations_t relocations_;
};

}  // namespace QUOR::ELF
