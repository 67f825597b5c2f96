// The file header and the counts it leaves to section 0.
#include <algorithm>

#include "ELF/stages.hpp"
#include "common/log.hpp"

namespace QUOR::ELF::detail {
namespace {

constexpr uint16_t kPnXnum = 0xffff;     // e_phnum escape: the count is section 0's sh_info
constexpr uint16_t kShnXindex = 0xffff;  // e_shstrndx escape: the index is section 0's sh_link

}  // namespace

std::optional<Header> read_header(const QUOR::detail::Source& input) {
  uint8_t ident[16] = {};
  const uint64_t got = std::min<uint64_t>(input.size(), sizeof ident);
  if (!input.read_exact(0, ident, got)) return std::nullopt;
  if (got < 4 || ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F')
    return std::nullopt;  // not ELF: no record, the caller tries another format
  if (got < sizeof ident) {
    QUOR::detail::log_error("ELF header needs {} bytes, the file has {}", sizeof ident, got);
    return std::nullopt;
  }
  if (ident[4] != 1 && ident[4] != 2) return std::nullopt;
  if (ident[5] != 1 && ident[5] != 2) return std::nullopt;

  const bool is64 = ident[4] == 2;
  const uint64_t size = (is64 ? kSizes64 : kSizes32).ehdr;
  const auto bytes =
      input.read(0, std::min(size, input.size()),
                 ident[5] == 2 ? QUOR::detail::Endian::big : QUOR::detail::Endian::little);
  if (!bytes || bytes->size() < size) {
    QUOR::detail::log_error("ELF header needs {} bytes, the file has {}", size, input.size());
    return std::nullopt;
  }

  const Entry e(bytes->bytes(), is64, 0);
  Header::Fields f;
  f.elf_class = static_cast<ELF_CLASS>(ident[4]);
  f.data = static_cast<ELF_DATA>(ident[5]);
  f.ident_version = ident[6];
  f.os_abi = ident[7];
  f.abi_version = ident[8];
  f.type = static_cast<uint16_t>(e.get(ehdr::type));
  f.machine = static_cast<uint16_t>(e.get(ehdr::machine));
  f.version = static_cast<uint32_t>(e.get(ehdr::version));
  f.entry = e.get(ehdr::entry);
  f.program_header_offset = e.get(ehdr::phoff);
  f.section_header_offset = e.get(ehdr::shoff);
  f.flags = static_cast<uint32_t>(e.get(ehdr::flags));
  f.header_size = static_cast<uint16_t>(e.get(ehdr::ehsize));
  f.program_header_entry_size = static_cast<uint16_t>(e.get(ehdr::phentsize));
  f.program_header_count = static_cast<uint16_t>(e.get(ehdr::phnum));
  f.section_header_entry_size = static_cast<uint16_t>(e.get(ehdr::shentsize));
  f.section_header_count = static_cast<uint16_t>(e.get(ehdr::shnum));
  f.section_names_index = static_cast<uint16_t>(e.get(ehdr::shstrndx));
  return Header(f);
}

// Starts from the counts in the header and replaces only those that section 0 holds instead. The
// results are not checked against the file here.
TableCounts resolve_counts(const FileView& file, const Header& header) {
  TableCounts counts;
  counts.segments = header.numberof_segments();
  counts.names_index = header.section_name_table_idx();
  const uint64_t shoff = header.section_headers_offset();
  // Without a section header table there is no section 0 to consult, so even an escaped segment
  // count stays at 0xffff.
  if (shoff == 0) return counts;
  counts.sections = header.numberof_sections();

  // A section count of 0 beside a nonzero table offset is an escape too: the real count is then
  // section 0's sh_size.
  const bool escaped = header.numberof_sections() == 0 || header.numberof_segments() == kPnXnum ||
                       header.section_name_table_idx() == kShnXindex;
  if (!escaped) return counts;
  // Entries smaller than a section header cannot hold the fields needed, so they are treated like
  // a failed read, and the raw header values stand.
  const auto bytes = header.section_header_size() < file.sizes().shdr
                         ? std::nullopt
                         : file.read(shoff, file.sizes().shdr);
  if (!bytes || bytes->size() < file.sizes().shdr) {
    QUOR::detail::log_error(
        "ELF header defers its counts to section 0 at {:#x}, which is unreadable", shoff);
    return counts;
  }
  const Entry zero(bytes->bytes(), file.is64, shoff);
  // Each value is replaced only under its own escape. With e_phnum 0xffff and sh_info 70000 there
  // are 70000 segments, while an ordinary section count next to it is kept.
  if (header.numberof_sections() == 0) counts.sections = zero.get(shdr::size);
  if (header.numberof_segments() == kPnXnum) counts.segments = zero.get(shdr::info);
  if (header.section_name_table_idx() == kShnXindex) counts.names_index = zero.get(shdr::link);
  return counts;
}

}  // namespace QUOR::ELF::detail
