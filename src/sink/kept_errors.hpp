#pragma once
// The errors of one call, kept for its caller instead of logged. A native that reports
// its failure to its Java caller (quor.elf.Binary.open, quor.dwarf.Editor.writeTo, ...)
// keeps what QUOR logs as errors on its thread while it runs: the caller gets each of
// them once, in the exception it throws, and the log does not repeat them. Warnings
// and the other records are logged as always.
#include <string>
#include <string_view>
#include <vector>

namespace quor_jni::logging {

class KeptErrors {
 public:
  /// From now on, until it is destroyed, this thread's errors are kept here (an
  /// outer KeptErrors of the thread gets none of them meanwhile).
  KeptErrors();
  ~KeptErrors();
  KeptErrors(const KeptErrors&) = delete;
  KeptErrors& operator=(const KeptErrors&) = delete;

  bool empty() const { return records_.empty(); }
  /// The records in the order they were logged, one line each.
  std::string text() const;

  /// Keeps `text` when a KeptErrors lives on this thread and `level` (spdlog's,
  /// trace 0 ... critical 5) is an error; whether it was kept. What the sink asks.
  static bool keep(int level, std::string_view text);

 private:
  std::vector<std::string> records_;
  KeptErrors* outer_;
};

}  // namespace quor_jni::logging
