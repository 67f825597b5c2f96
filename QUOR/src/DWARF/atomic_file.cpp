#include "DWARF/atomic_file.hpp"

#include <cstring>
#include <iterator>
#include <new>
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
    writer_ = std::thread([this] { write_pieces(); });
    if (QUOR::detail::io::Replacement::kFlushesWritten) {
      flusher_ = std::thread([this] { flush_pieces(); });
    }
  } catch (const std::system_error&) {
    // No thread to be had: without a writer every write is made in place, without
    // a flusher the commit flushes it all.
  }
}

AtomicFile::~AtomicFile() { finish_writing(); }

void AtomicFile::thread_failed(std::optional<QUOR::detail::io::WriteFailure> failure) {
  if (!thread_failed_) {
    thread_failed_ = true;
    thread_failure_ = std::move(failure);
  }
  changed_.notify_all();
  more_written_.notify_all();
}

void AtomicFile::write_pieces() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_ || to_prepare_ != 0; });
    if (queue_.empty() && !stopping_) {
      make_buffer_ready(lock);
      continue;
    }
    if (queue_.empty()) return;  // stopping, and all written
    Piece piece = std::move(queue_.front());
    queue_.pop_front();
    const bool write = !thread_failed_;  // after a failure the rest is dropped
    lock.unlock();
    bool failed = false;
    std::optional<QUOR::detail::io::WriteFailure> failure;
    try {
      if (write) failure = write_piece(piece);
      failed = failure.has_value();
    } catch (...) {
      failed = true;  // no memory for the reason: reported without it
    }
    lock.lock();
    if (failed) thread_failed(std::move(failure));
    bytes_written_ += piece.bytes.size;
    if (piece.bytes.capacity <= kReusable && written_.size() < kQueued) {
      try {
        written_.push_back(std::move(piece.bytes));
      } catch (...) {
        // No room to keep it: it is freed with the piece.
      }
    }
    changed_.notify_all();
    more_written_.notify_one();
  }
}

void AtomicFile::make_buffer_ready(std::unique_lock<std::mutex>& lock) {
  size_t size = std::exchange(to_prepare_, 0);
  lock.unlock();
  OwnedBytes bytes;
  try {
    bytes = OwnedBytes{QUOR::detail::memory::allocate_bulk(size), 0, size};
    QUOR::detail::memory::fault_in(bytes.data.get(), size);
  } catch (const std::bad_alloc&) {
    // None to be had: the encoder makes its own when it needs one.
  }
  lock.lock();
  if (!bytes.data || written_.size() >= kQueued) return;
  try {
    written_.push_back(std::move(bytes));
  } catch (...) {
    // No room to keep it: it is freed.
  }
}

void AtomicFile::flush_pieces() {
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t flushed = 0;  // bytes written when the last flush began
  while (true) {
    more_written_.wait(lock, [&] {
      return stopping_ || thread_failed_ || bytes_written_ - flushed >= kFlushAtLeast;
    });
    if (stopping_ || thread_failed_) return;  // what is left is the commit's to flush
    flushed = bytes_written_;
    lock.unlock();
    std::optional<QUOR::detail::io::WriteFailure> failure = file_.flush_written();
    lock.lock();
    if (failure) thread_failed(std::move(failure));
  }
}

std::optional<QUOR::detail::io::WriteFailure> AtomicFile::write_piece(const Piece& piece) {
  const uint8_t* data = piece.bytes.data.get();
  for (size_t at = 0; at < piece.bytes.size; at += kChunk) {
    const size_t size = piece.bytes.size - at < kChunk ? piece.bytes.size - at : kChunk;
    auto failure = file_.write_at(piece.offset + at, data + at, size);
    if (failure) return failure;
  }
  return std::nullopt;
}

void AtomicFile::finish_writing() {
  if (!writer_.joinable() && !flusher_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  more_written_.notify_all();
  if (writer_.joinable()) writer_.join();
  if (flusher_.joinable()) flusher_.join();
}

bool AtomicFile::report(const std::optional<QUOR::detail::io::WriteFailure>& failure) {
  // Has to come before failed_ is updated: its old value tells the first failure, which is logged,
  // from later ones.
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
  if (!writer_.joinable()) return report(write_piece(piece));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueued || thread_failed_; });
    if (!thread_failed_) queue_.push_back(std::move(piece));
  }
  changed_.notify_all();
  return report_thread_failure();
}

bool AtomicFile::write_at(uint64_t offset, const uint8_t* data, size_t size) {
  size_t room = size;
  OwnedBytes copy{QUOR::detail::memory::allocate_bulk(room), size, room};
  if (size != 0) std::memcpy(copy.data.get(), data, size);
  return queue(Piece{offset, std::move(copy)});
}

bool AtomicFile::write_owned(uint64_t offset, OwnedBytes bytes) {
  return queue(Piece{offset, std::move(bytes)});
}

void AtomicFile::prepare(size_t size) {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    to_prepare_ = size;
  }
  changed_.notify_all();
}

OwnedBytes AtomicFile::reuse(size_t at_least) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
    if (it->capacity < at_least) continue;
    OwnedBytes bytes = std::move(*it);
    written_.erase(std::next(it).base());
    return bytes;
  }
  return {};
}

bool AtomicFile::commit() {
  finish_writing();
  return !failed_ && report_thread_failure() && report(file_.commit());
}

}  // namespace QUOR::dwarf::detail
