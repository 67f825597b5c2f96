// CHPE metadata: a version word, then as many 32-bit fields as that version defines.
// Fields that the file does not hold read as 0.
#include "QUOR/PE/CHPEMetadata.hpp"

#include "PE/parsers.hpp"
#include "common/log.hpp"

namespace QUOR::PE {

CHPEMetadata::~CHPEMetadata() = default;
CHPEMetadataARM64::~CHPEMetadataARM64() = default;
CHPEMetadataX86::~CHPEMetadataX86() = default;

namespace detail {
namespace {

template <class Metadata>
std::unique_ptr<CHPEMetadata> read_metadata(const Reader& file, uint64_t offset) {
  auto version = file.read<uint32_t>(offset);
  if (!version) return nullptr;
  typename Metadata::fields_t fields{};
  const size_t count = Metadata::fields_in_version(*version);
  for (size_t i = 0; i < count; ++i) {
    fields[i] = file.read<uint32_t>(offset + 4 + 4 * i).value_or(0);
  }
  return std::make_unique<Metadata>(*version, fields);
}

}  // namespace

std::unique_ptr<CHPEMetadata> parse_chpe_metadata(const Reader& file, const Binary& binary,
                                                  uint64_t va) {
  if (va < binary.imagebase()) {
    QUOR::detail::log_debug("PE: CHPE metadata pointer 0x{:x} below the image base", va);
    return nullptr;
  }
  auto offset = binary.rva_to_offset(va - binary.imagebase());
  if (!offset) {
    QUOR::detail::log_debug("PE: CHPE metadata pointer 0x{:x} outside the file", va);
    return nullptr;
  }
  // A linked ARM64EC image says x86-64 in its file header (0xA641 is for objects
  // only); its metadata is the ARM64 form all the same.
  if (is_arm64_family(binary.machine()) ||
      binary.machine() == static_cast<uint16_t>(MACHINE_TYPES::AMD64)) {
    return read_metadata<CHPEMetadataARM64>(file, *offset);
  }
  if (binary.machine() == static_cast<uint16_t>(MACHINE_TYPES::I386)) {
    return read_metadata<CHPEMetadataX86>(file, *offset);
  }
  QUOR::detail::log_debug("PE: CHPE metadata on machine 0x{:x} ignored", binary.machine());
  return nullptr;
}

}  // namespace detail
}  // namespace QUOR::PE
