#pragma once
// The debug file replacing its target atomically (common/file_io.hpp's
// Replacement), as an Output of the encoder that logs what fails.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DWARF/output.hpp"
#include "common/file_io.hpp"

namespace QUOR::dwarf::detail {

class AtomicFile final : public Output {
 public:
  /// A new file for `path`, or nothing (logged) when the target cannot be replaced:
  /// see io::Replacement for the symlinks, the kinds of file refused and the
  /// permissions kept.
  static std::unique_ptr<AtomicFile> create(const std::string& path);

  explicit AtomicFile(QUOR::detail::io::Replacement file) : file_(std::move(file)) {}

  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override;

  /// Puts the new file in the target's place; false (logged) on failure, the
  /// target then untouched. Without a commit the target is left as it was.
  bool commit();

 private:
  bool report(const std::optional<QUOR::detail::io::WriteFailure>& failure);

  QUOR::detail::io::Replacement file_;
  bool failed_ = false;
};

}  // namespace QUOR::dwarf::detail
