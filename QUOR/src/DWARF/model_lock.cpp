#include "DWARF/model_lock.hpp"

namespace QUOR::dwarf::detail {

namespace {

/// Tells the core that this is a spin-wait loop.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield");
#endif
}

// About a microsecond: longer than most changes take, shorter than a sleep.
constexpr int kSpins = 200;

}  // namespace

void ModelMutex::lock_contended() {
  for (int spin = 0; spin < kSpins; ++spin) {
    cpu_relax();
    uint32_t expected = kFree;
    if (state_.load(std::memory_order_relaxed) == kFree &&
        state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
      return;
    }
  }
  // Marks the lock as slept on, so that its holder's unlock wakes a sleeper. The mark
  // is set under sleep_mutex_, which a sleeper holds until it waits: the wake of an
  // unlock that saw the mark cannot come before the wait. A thread that takes the
  // lock this way keeps the mark, as others may still sleep.
  std::unique_lock<std::mutex> guard(sleep_mutex_);
  while (state_.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) woken_.wait(guard);
}

void ModelMutex::wake_one() {
  const std::lock_guard<std::mutex> guard(sleep_mutex_);
  woken_.notify_one();
}

}  // namespace QUOR::dwarf::detail
