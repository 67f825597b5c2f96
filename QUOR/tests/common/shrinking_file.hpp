#pragma once
// A file that shrinks while a parser reads it: after a given number of reads the
// real file is cut to a given size, so that the parser's later reads come back
// short, as they would if another process truncated it meanwhile.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/file_reader.hpp"

namespace quor_test::support {

class ShrinkingFile final : public QUOR::detail::FileReader {
 public:
  /// `path` opened for reading; it is cut to `cut_to` bytes before read number
  /// `reads_before_cut` (counted from 0). Never cut with `reads_before_cut` < 0.
  ShrinkingFile(const std::string& path, long reads_before_cut, uint64_t cut_to)
      : path_(path), file_(FileReader::open(path)), cut_after_(reads_before_cut), cut_to_(cut_to) {}

  bool is_open() const { return file_ != nullptr; }
  uint64_t size() const override { return file_->size(); }
  size_t read_at(uint64_t offset, void* out, size_t count) const override {
    if (reads_ == cut_after_) {
      if (::truncate(path_.c_str(), static_cast<off_t>(cut_to_)) != 0) return 0;
    }
    ++reads_;
    return file_->read_at(offset, out, count);
  }
  /// How many reads the parser made.
  long reads() const { return reads_; }

 private:
  std::string path_;
  std::unique_ptr<FileReader> file_;
  long cut_after_;
  uint64_t cut_to_;
  mutable long reads_ = 0;
};

}  // namespace quor_test::support
