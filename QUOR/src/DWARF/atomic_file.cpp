/*
 * Passes writes and the final commit on to a replacement file and folds their outcomes into one
 * lasting failure flag. Once a step has failed, later writes and the commit return false without
 * reaching the file, so a half-written result cannot take the target's place.
 */
#include "DWARF/atomic_file.hpp"

#include "common/log.hpp"

namespace QUOR::dwarf::detail {

namespace {
void log_failure(const QUOR::detail::io::WriteFailure& failure, const std::string& path) {
  QUOR::detail::log_error("DWARF editor: cannot {} '{}': {}", failure.step, path, failure.reason);
}
}  // namespace

std::unique_ptr<AtomicFile> AtomicFile::create(const std::string& path) {
  if (path.empty()) {
    QUOR::detail::log_error("DWARF editor: cannot write to an empty path");
    return nullptr;
  }
  QUOR::detail::io::WriteFailure failure;
  auto file = QUOR::detail::io::Replacement::create(path, failure);
  if (!file) {
    log_failure(failure, path);
    return nullptr;
  }
  return std::make_unique<AtomicFile>(std::move(*file));
}

bool AtomicFile::report(const std::optional<QUOR::detail::io::WriteFailure>& failure) {
  // Has to come before failed_ is updated: its old value tells the first failure, which is logged,
  // from later ones.
  if (failure && !failed_) log_failure(*failure, file_.target());
  failed_ = failed_ || failure.has_value();
  return !failed_;
}

bool AtomicFile::write_at(uint64_t offset, const uint8_t* data, size_t size) {
  return !failed_ && report(file_.write_at(offset, data, size));
}

bool AtomicFile::commit() { return !failed_ && report(file_.commit()); }

}  // namespace QUOR::dwarf::detail
