#include "DWARF/atomic_file.hpp"

#include <system_error>
#include <utility>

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

AtomicFile::AtomicFile(QUOR::detail::io::Replacement file) : file_(std::move(file)) {
  try {
    thread_ = std::thread([this] { write_pieces(); });
  } catch (const std::system_error&) {
    // No thread to be had: every write is made in place.
  }
}

AtomicFile::~AtomicFile() { finish_writing(); }

void AtomicFile::write_pieces() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;  // stopping, and all written
    Piece piece = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    const bool write = !thread_failed_;  // after a failure the rest is dropped
    lock.unlock();
    bool failed = false;
    std::optional<QUOR::detail::io::WriteFailure> failure;
    try {
      if (write) failure = file_.write_at(piece.offset, piece.data, piece.size);
      failed = failure.has_value();
    } catch (...) {
      failed = true;  // no memory for the reason: reported without it
    }
    lock.lock();
    if (failed && !thread_failed_) {
      thread_failed_ = true;
      thread_failure_ = std::move(failure);
    }
    writing_ = false;
    changed_.notify_all();
  }
}

void AtomicFile::finish_writing() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool AtomicFile::report(const std::optional<QUOR::detail::io::WriteFailure>& failure) {
  if (failure && !failed_) log_failure(*failure, file_.target());
  failed_ = failed_ || failure.has_value();
  return !failed_;
}

bool AtomicFile::report_thread_failure() {
  std::optional<QUOR::detail::io::WriteFailure> failure;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_failed_) return report(std::nullopt);
    failure = thread_failure_;
  }
  if (!failure) failure = QUOR::detail::io::WriteFailure{"write", "out of memory"};
  return report(failure);
}

bool AtomicFile::queue(Piece piece) {
  if (failed_) return false;
  if (!thread_.joinable()) return report(file_.write_at(piece.offset, piece.data, piece.size));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueued || thread_failed_; });
    if (!thread_failed_) queue_.push_back(std::move(piece));
  }
  changed_.notify_all();
  return report_thread_failure();
}

bool AtomicFile::write_at(uint64_t offset, const uint8_t* data, size_t size) {
  Piece piece{offset, nullptr, size, std::vector<uint8_t>(data, data + size)};
  piece.data = piece.copy.data();  // a vector's buffer stays put when it moves
  return queue(std::move(piece));
}

bool AtomicFile::lend_at(uint64_t offset, const uint8_t* data, size_t size) {
  // In pieces of a chunk: the file reaches the disk a chunk at a time (see
  // io::Replacement::write_at), so that little is left for the commit's flush.
  do {
    const size_t piece = size < kChunk ? size : kChunk;
    if (!queue(Piece{offset, data, piece, {}})) return false;
    offset += piece;
    data += piece;
    size -= piece;
  } while (size != 0);
  return true;
}

bool AtomicFile::settle() {
  if (thread_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (queue_.empty() && !writing_) || thread_failed_; });
  }
  return !failed_ && report_thread_failure();
}

bool AtomicFile::commit() {
  finish_writing();
  return !failed_ && report_thread_failure() && report(file_.commit());
}

}  // namespace QUOR::dwarf::detail
