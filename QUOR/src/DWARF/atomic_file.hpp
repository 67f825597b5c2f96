#pragma once
// The debug file replacing its target atomically (common/file_io.hpp's
// Replacement), as an Output of the encoder that logs what fails.
//
// The bytes go to the file from a thread of the write's own, so that the system's
// work (copying into the page cache, starting the writeback) overlaps the encoding
// of what follows: the encoder lends each chunk and goes on, waiting only when
// a few pieces are already queued. Pieces reach the file in the order given, so a
// patch of bytes written earlier lands after them. The thread only writes; its
// failures are logged by the encoder's thread, at its next call.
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
  /// Queues the bytes themselves.
  bool lend_at(uint64_t offset, const uint8_t* data, size_t size) override;
  bool settle() override;

  /// Puts the new file in the target's place once every piece is written; false
  /// (logged) on failure, the target then untouched.
  bool commit();

 private:
  struct Piece {
    uint64_t offset;
    const uint8_t* data;
    size_t size;
    std::vector<uint8_t> copy;  // what `data` points into, unless lent
  };
  /// Pieces queued at most, beside the one being written.
  static constexpr size_t kQueued = 4;
  /// The largest piece of lent bytes.
  static constexpr size_t kChunk = size_t{1} << 20;

  bool queue(Piece piece);
  void write_pieces();  // the thread's loop
  /// Waits until every piece queued is written, then stops the thread.
  void finish_writing();
  bool report(const std::optional<QUOR::detail::io::WriteFailure>& failure);
  /// Logs a failure of the thread, once; false when there was one.
  bool report_thread_failure();

  QUOR::detail::io::Replacement file_;
  bool failed_ = false;

  std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<Piece> queue_;
  bool writing_ = false;  // the thread holds a piece
  bool stopping_ = false;
  bool thread_failed_ = false;
  std::optional<QUOR::detail::io::WriteFailure> thread_failure_;  // why, when known
  std::thread thread_;  // not started when the system refused a thread: writes wait
};

}  // namespace QUOR::dwarf::detail
