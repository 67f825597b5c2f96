#pragma once
// The debug file replacing its target atomically (common/file_io.hpp's
// Replacement), as an Output of the encoder that logs what fails.
//
// The bytes go to the file from a thread of the write's own, so that the system's
// work (copying into the page cache, starting the writeback) overlaps the encoding
// of what follows: the encoder hands over each filled buffer and goes on, waiting
// only when a few pieces are already queued, and takes back buffers the thread has
// written to fill again. A piece owns its bytes, so nothing the encoder frees is
// ever read. Pieces reach the file in the order given, so a patch of bytes written
// earlier lands after them. Asked to (prepare()), the writer also makes a buffer
// ready while it has nothing to write, its memory faulted in, so that the encoder
// does not wait for fresh pages when it takes one. The threads only write and
// flush; their failures are logged by the encoder's thread, at its next call.
//
// A second thread flushes what the first has written to disk, once at least
// kFlushAtLeast bytes are new, while the encoding goes on: the commit's flush,
// which must come before the file is named, then finds only the last pieces left,
// where it would otherwise wait for the whole file after the encoding is done. The
// writer never waits for a flush, so the buffers it returns keep the encoder in
// memory it has touched already; a flush that takes long covers more the next
// time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DWARF/output.hpp"
#include "common/file_io.hpp"

namespace QUOR::dwarf::detail {

class AtomicFile final : public Output {
 public:
  /// A new file for `path`, or nothing (logged) when the target cannot be replaced:
  /// see io::Replacement for the symlinks, the kinds of file refused and the
  /// permissions kept.
  static std::unique_ptr<AtomicFile> create(const std::string& path);

  explicit AtomicFile(QUOR::detail::io::Replacement file);
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  /// Without a commit: waits for the thread, then the target is left as it was.
  ~AtomicFile() override;

  /// Queues a copy of the bytes; false (logged) once a write has failed.
  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override;
  /// Queues the buffer itself.
  bool write_owned(uint64_t offset, OwnedBytes bytes) override;
  /// Has the writer make a buffer ready while it has nothing to write.
  void prepare(size_t size) override;
  /// A buffer the writer has written or made ready, if one large enough is free.
  OwnedBytes reuse(size_t at_least) override;

  /// Puts the new file in the target's place once every piece is written; false
  /// (logged) on failure, the target then untouched.
  bool commit();

 private:
  struct Piece {
    uint64_t offset;
    OwnedBytes bytes;
  };
  /// Pieces queued at most, beside the one being written; as many written buffers
  /// are kept for reuse.
  static constexpr size_t kQueued = 4;
  /// The most the thread writes at once: the file reaches the disk a chunk at a time
  /// (see io::Replacement::write_at), so that little is left for the commit's flush.
  static constexpr size_t kChunk = size_t{1} << 20;
  /// The largest buffer kept for reuse: one of .debug_info's chunks.
  static constexpr size_t kReusable = 2 * kChunk;
  /// The fewest new bytes worth an early flush: each costs the file system a commit
  /// of its own.
  static constexpr uint64_t kFlushAtLeast = 2 * kChunk;

  bool queue(Piece piece);
  void write_pieces();  // the writer's loop
  /// The writer's part of prepare(), with `lock` (of `mutex_`) held.
  void make_buffer_ready(std::unique_lock<std::mutex>& lock);
  void flush_pieces();  // the flusher's loop
  /// Writes `piece`, a chunk at a time; what failed, if anything.
  std::optional<QUOR::detail::io::WriteFailure> write_piece(const Piece& piece);
  /// Keeps the first failure of a thread, with `mutex_` held; the rest is dropped.
  void thread_failed(std::optional<QUOR::detail::io::WriteFailure> failure);
  /// Waits until every piece queued is written, then stops the threads.
  void finish_writing();
  bool report(const std::optional<QUOR::detail::io::WriteFailure>& failure);
  /// Logs a failure of the thread, once; false when there was one.
  bool report_thread_failure();

  QUOR::detail::io::Replacement file_;
  bool failed_ = false;

  std::mutex mutex_;                      // guards what follows
  std::condition_variable changed_;       // the queue, the buffers written, a stop, a failure
  std::condition_variable more_written_;  // what the flusher waits for
  std::deque<Piece> queue_;
  std::vector<OwnedBytes> written_;  // buffers the writer is done with
  size_t to_prepare_ = 0;            // the size of a buffer to make ready, or 0
  uint64_t bytes_written_ = 0;       // by the writer, so far
  bool stopping_ = false;
  bool thread_failed_ = false;
  std::optional<QUOR::detail::io::WriteFailure> thread_failure_;  // why, when known
  std::thread writer_;   // not started when the system refused a thread: writes wait
  std::thread flusher_;  // where early flushes do something and a thread was had
};

}  // namespace QUOR::dwarf::detail
