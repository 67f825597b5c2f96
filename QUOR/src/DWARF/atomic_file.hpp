#pragma once
// Replacing a file atomically: the new contents go to a temporary file in the
// target's own folder, which is renamed over the target once it is complete, so
// the target is always either the old file or the whole new one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DWARF/output.hpp"

namespace QUOR::dwarf::detail {

class AtomicFile final : public Output {
 public:
  /// A temporary file beside the file that `path` names, or nothing (logged) when
  /// the target cannot be replaced. A symlink is followed to the file it names, so
  /// that file is replaced and the link kept; a target that exists and is not a
  /// regular file (a device, a FIFO, a socket, a folder) is refused and left alone.
  static std::unique_ptr<AtomicFile> create(const std::string& path);

  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  /// Without commit(): removes the temporary file; the target is untouched.
  ~AtomicFile() override;

  bool write_at(uint64_t offset, const uint8_t* data, size_t size) override;

  /// Flushes the temporary file and renames it over the target. It gets the
  /// permission bits of the file it replaces, or for a new file 0666 less the
  /// process umask. False (logged) on failure, the target then untouched.
  bool commit();

 private:
  AtomicFile(std::string target, std::string temp, int fd, bool replaces, uint32_t mode,
             uint32_t uid, uint32_t gid);
  bool fail(const char* step, int error);

  std::string target_;  // the file replaced: `path` with its symlinks followed
  std::string temp_;
  int fd_;
  bool replaces_;  // the target exists: its mode and owner are carried over
  uint32_t mode_;  // its permission bits
  uint32_t uid_, gid_;
  bool failed_ = false;
};

}  // namespace QUOR::dwarf::detail
