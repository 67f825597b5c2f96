#pragma once
// Where each field of the ELF structures sits, for both classes. Parsers check that
// a whole entry lies inside the file once, then pick its fields through these tables.
#include <cstdint>
#include <optional>

#include "common/source.hpp"

namespace QUOR::ELF::detail {

struct Field {
  uint8_t offset32, size32, offset64, size64;
};

/// Sizes of the structures of one class.
struct StructSizes {
  uint16_t ehdr, phdr, shdr, dyn, rel, rela, relr;
};
constexpr StructSizes kSizes32{52, 32, 40, 8, 8, 12, 4};
constexpr StructSizes kSizes64{64, 56, 64, 16, 16, 24, 8};

namespace ehdr {
constexpr Field type{16, 2, 16, 2}, machine{18, 2, 18, 2}, version{20, 4, 20, 4},
    entry{24, 4, 24, 8}, phoff{28, 4, 32, 8}, shoff{32, 4, 40, 8}, flags{36, 4, 48, 4},
    ehsize{40, 2, 52, 2}, phentsize{42, 2, 54, 2}, phnum{44, 2, 56, 2}, shentsize{46, 2, 58, 2},
    shnum{48, 2, 60, 2}, shstrndx{50, 2, 62, 2};
}
namespace phdr {
constexpr Field type{0, 4, 0, 4}, flags{24, 4, 4, 4}, offset{4, 4, 8, 8}, vaddr{8, 4, 16, 8},
    paddr{12, 4, 24, 8}, filesz{16, 4, 32, 8}, memsz{20, 4, 40, 8}, align{28, 4, 48, 8};
}
namespace shdr {
constexpr Field name{0, 4, 0, 4}, type{4, 4, 4, 4}, flags{8, 4, 8, 8}, addr{12, 4, 16, 8},
    offset{16, 4, 24, 8}, size{20, 4, 32, 8}, link{24, 4, 40, 4}, info{28, 4, 44, 4},
    addralign{32, 4, 48, 8}, entsize{36, 4, 56, 8};
}
namespace dyn {
constexpr Field tag{0, 4, 0, 8}, value{4, 4, 8, 8};
}
namespace relr {
constexpr Field entry{0, 4, 0, 8};
}
namespace rel {
constexpr Field offset{0, 4, 0, 8}, info{4, 4, 8, 8}, addend{8, 4, 16, 8};
}

/// The file as the stages see it: where its bytes come from, their byte order and
/// its class. Stages read the ranges they need through read().
struct FileView {
  const QUOR::detail::Source* source = nullptr;
  QUOR::detail::Endian endian = QUOR::detail::Endian::little;
  bool is64 = false;
  uint16_t machine = 0;

  /// The file's size, taken once when it was opened.
  uint64_t size() const { return source->size(); }
  /// The range [offset, offset + count): nothing when it is not inside the file,
  /// fewer bytes when the file shrank meanwhile.
  std::optional<QUOR::detail::Window> read(uint64_t offset, uint64_t count) const {
    return source->read(offset, count, endian);
  }
  unsigned word_size() const { return is64 ? 8 : 4; }
  const StructSizes& sizes() const { return is64 ? kSizes64 : kSizes32; }
};

/// One entry at `base` of a table whose bounds were checked already; a field that
/// still does not fit reads as 0.
class Entry {
 public:
  Entry(const QUOR::detail::Reader& bytes, bool is64, uint64_t base)
      : bytes_(bytes), is64_(is64), base_(base) {}
  uint64_t get(const Field& f) const {
    const unsigned size = is64_ ? f.size64 : f.size32;
    const uint64_t at = base_ + (is64_ ? f.offset64 : f.offset32);
    return bytes_.read_word(at, size).value_or(0);
  }
  /// A signed field (r_addend), sign-extended from its width.
  int64_t get_signed(const Field& f) const {
    const uint64_t v = get(f);
    if (is64_) return static_cast<int64_t>(v);
    return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v)));
  }

 private:
  const QUOR::detail::Reader& bytes_;
  bool is64_;
  uint64_t base_;
};

}  // namespace QUOR::ELF::detail
