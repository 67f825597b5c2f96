#include "DWARF/info_writer.hpp"

#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "common/log.hpp"

namespace QUOR::dwarf::detail {

namespace {
constexpr uint64_t kMax32 = std::numeric_limits<uint32_t>::max();
}  // namespace

InfoWriter::InfoWriter(Output& out, uint64_t start, bool big_endian, uint8_t address_size)
    : out_(out),
      start_(start),
      big_endian_(big_endian),
      asize_(address_size),
      info_(big_endian),
      abbreviations_(big_endian),
      str_(big_endian),
      strings_(kStringSlots) {
  info_.reserve(kChunk + kDieRoom);
}

void InfoWriter::begin_unit(UnitNode& unit) {
  unit_ = &unit;
  unit.offset = size();
  info_.u32(0);  // unit_length, patched by end_unit()
  info_.u16(dw::VERSION);
  info_.u8(dw::UT_compile);
  info_.u8(asize_);
  info_.u32(0);  // every unit shares the one abbreviation table
}

// The length leaves out its own four bytes: a unit from offset 100 to 300 stores 196.
void InfoWriter::end_unit(const UnitNode& unit) { patch(unit.offset, size() - unit.offset - 4); }

namespace {

/// A hash of `text` (4 bytes or more) from its first and last bytes: names that
/// share a long prefix ("function_1", "function_2") differ in their last word. A
/// collision costs only a string stored twice.
size_t hash_text(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t first = 0, last = 0;
  if (n >= 8) {
    std::memcpy(&first, p, 8);
    std::memcpy(&last, p + n - 8, 8);
  } else {
    // The two reads overlap below 8 bytes: a 7-byte text gives bytes 0 to 3 and 3 to 6.
    uint32_t a = 0, b = 0;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    first = a;
    last = b;
  }
  uint64_t h = (first ^ n) * 0x9E3779B97F4A7C15 + last;
  if (n > 16) h ^= std::hash<std::string_view>{}(text.substr(8, n - 16));
  h = (h ^ (h >> 32)) * 0xC2B2AE3D27D4EB4F;  // every bit reaches the low ones
  return static_cast<size_t>(h ^ (h >> 29));
}

}  // namespace

uint64_t InfoWriter::string_offset(std::string_view text) {
  const size_t hash = hash_text(text);
  StringSlot& slot = strings_[hash % kStringSlots];
  const auto tag = static_cast<uint32_t>(hash >> 32);
  // The lengths must agree before the bytes are compared, and a slot with length_plus_1 of 0
  // matches no text. On a mismatch the slot is overwritten, but the older string stays in str_,
  // where offsets already given out still point.
  if (slot.hash == tag && slot.length_plus_1 == text.size() + 1 &&
      std::memcmp(str_.data() + slot.offset, text.data(), text.size()) == 0) {
    return slot.offset;
  }
  const uint64_t offset = str_.size();
  slot = {tag, static_cast<uint32_t>(offset), static_cast<uint32_t>(text.size() + 1)};
  str_.cstring(text);
  return offset;
}

void InfoWriter::finish_die(uint64_t code) {
  if (code < 0x80) {
    info_[die_start_] = static_cast<uint8_t>(code);
  } else {
    // One byte was set aside for the code. Code 200 takes two (0xC8 0x01), so the rest of the DIE
    // moves up by one, and the pending fixups with it.
    ByteWriter uleb(big_endian_);
    uleb.uleb(code);
    info_.open_gap(die_start_, uleb.size() - 1);
    std::memcpy(&info_[die_start_], uleb.data(), uleb.size());
    for (Fixup& fixup : pending_) fixup.at += uleb.size() - 1;
  }
  for (const Fixup& fixup : pending_) {
    fixups_.push_back({flushed_ + fixup.at, fixup.target, fixup.base});
  }
  pending_.clear();
}

bool InfoWriter::finish(std::initializer_list<uint64_t> other_sections) {
  abbreviations_.finish();
  if (!flush(false)) return false;
  if (size() > kMax32) return too_big(size());
  if (str_.size() > kMax32) return too_big(str_.size());
  for (uint64_t section : other_sections) {
    if (section > kMax32) return too_big(section);
  }
  for (const Fixup& fixup : fixups_) {
    if (fixup.target->die_offset == 0) {  // cannot happen: every type node is written
      QUOR::detail::log_error("DWARF editor: a type reference at {:#x} has no entry", fixup.at);
      return false;
    }
    if (!patch(fixup.at, fixup.target->die_offset - fixup.base)) return false;
  }
  return true;
}

bool InfoWriter::flush(bool more) {
  const uint64_t bytes = info_.size();
  if (!failed_ && bytes != 0) {
    if (size() > kMax32) {
      too_big(size());
    } else if (!out_.write_owned(start_ + flushed_, info_.release())) {
      failed_ = true;
    }
  }
  flushed_ += bytes;
  info_.clear();
  if (more) {
    // Room for the next chunk: a buffer the output has written, or a new one.
    info_.adopt(out_.reuse(kChunk + kDieRoom));
    info_.reserve(kChunk + kDieRoom);
  }
  return !failed_;
}

bool InfoWriter::patch(uint64_t at, uint64_t value) {
  // A flush empties the whole buffer, so a four-byte field is never split between it and the
  // output.
  if (at >= flushed_) {
    info_.patch(at - flushed_, value, 4);
    return true;
  }
  ByteWriter bytes(big_endian_);
  bytes.u32(static_cast<uint32_t>(value));
  if (!out_.write_at(start_ + at, bytes.data(), 4)) failed_ = true;
  return !failed_;
}

bool InfoWriter::too_big(uint64_t size) {
  QUOR::detail::log_error("DWARF editor: {:#x} bytes of debug information do not fit 32-bit DWARF",
                          size);
  failed_ = true;
  return false;
}

}  // namespace QUOR::dwarf::detail
