#pragma once
// Counts the bytes that operator new hands out in this process (the test binary
// replaces the global allocation functions, and libQUOR's allocations reach them
// too), so that a test can bound the peak memory of one call.
#include <cstdint>

namespace quor_test::memory {

/// Bytes allocated and not yet freed, as malloc_usable_size counts them.
uint64_t live_bytes();

/// The highest live_bytes() since the scope began, over what was live when it began.
class PeakScope {
 public:
  PeakScope();
  uint64_t added_peak() const;

 private:
  uint64_t start_;
};

}  // namespace quor_test::memory
