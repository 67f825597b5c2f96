#pragma once
// Where the exception parse reads unwind records from.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "PE/parsers.hpp"

namespace QUOR::PE::detail {

using QUOR::detail::Source;
using QUOR::detail::Window;

// The unwind records, read through the raw data of the section each lies in: the
// first record of a section reads all of it, once (records cluster in .xdata or
// .rdata); a record outside every section, or running past the end of its section,
// is read from the file itself.
class UnwindBytes {
 public:
  UnwindBytes(const Source& input, const Reader& file, const Binary& binary)
      : input_(input), file_(file), binary_(binary) {}

  const Reader& at(uint64_t offset) {
    // Records cluster: most lie in the piece of the file that the last one lay in.
    if (offset - last_start_ < last_size_) return *last_;
    const Held held = section_holding(offset);
    last_start_ = held.start;
    last_size_ = held.end - held.start;
    last_ = &reader_for(held.section);
    return *last_;
  }

 private:
  const Reader& reader_for(const Section* section);

  struct Loaded {
    std::optional<Window> window;
    std::optional<Reader> paged;  // over `window`
  };

  // The part of the section's raw data that the file holds.
  uint64_t raw_extent(const Section& s) const {
    const uint64_t start = s.pointerto_raw_data();
    if (start >= input_.size()) return 0;
    return std::min<uint64_t>(s.sizeof_raw_data(), input_.size() - start);
  }

  // The first section in table order whose raw data holds `offset`, by a binary search
  // of the pieces made once: a walk of the table for every entry would cost entries x
  // sections, which a hostile file makes large.
  // With the piece of the file that holds `offset`, [start, end), all of which that
  // section holds first.
  struct Held {
    const Section* section;
    uint64_t start, end;
  };
  Held section_holding(uint64_t offset);

  // The file cut where any section's raw data starts or ends; each piece names the
  // first section (in table order) that covers it, or none.
  void index_pieces();

  const Source& input_;
  const Reader& file_;
  const Binary& binary_;
  struct Piece {
    uint64_t start;          // up to the next piece's start
    const Section* section;  // null where no section's raw data lies
  };
  std::vector<Piece> pieces_;
  bool indexed_ = false;
  uint64_t loadable_ = input_.size();
  std::map<const Section*, Loaded> windows_;
  // The piece of the last lookup, [last_start_, last_start_ + last_size_), and its
  // reader; empty at first.
  uint64_t last_start_ = 0;
  uint64_t last_size_ = 0;
  const Reader* last_ = nullptr;
};

}  // namespace QUOR::PE::detail
