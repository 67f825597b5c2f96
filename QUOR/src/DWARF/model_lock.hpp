#pragma once
// The lock of one editor's model. Units, functions, types and the editor itself may
// be handed to several threads: every public function of the editor that reads or
// changes the model holds its lock for the whole call (a write for the whole
// write), so two threads never change the model at once. Uncontended it costs one
// compare-and-swap and one exchange, a few nanoseconds beside a change's hundred;
// a thread that finds it held spins a little, then sleeps until it is let go.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace QUOR::dwarf::detail {

class ModelMutex {
 public:
  void lock() {
    uint32_t expected = kFree;
    if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                        std::memory_order_relaxed)) {
      lock_contended();
    }
  }

  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) wake_one();
  }

 private:
  enum : uint32_t { kFree, kHeld, kHeldWithSleepers };

  void lock_contended();
  void wake_one();

  std::atomic<uint32_t> state_{kFree};
  // Only for sleeping: the state above alone says who holds the lock.
  std::mutex sleep_mutex_;
  std::condition_variable woken_;
};

}  // namespace QUOR::dwarf::detail
