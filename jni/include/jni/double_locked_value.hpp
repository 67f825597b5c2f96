#pragma once
// A value that is looked up once and then read without a lock: readers load it
// with acquire; the first reader that finds it unset takes the mutex, checks again
// and looks it up. A failed lookup (a null value) is not stored, so a later call
// can try again.
#include <atomic>
#include <mutex>

namespace jni {

template <class T>
class DoubleLockedValue {
 public:
  /// One acquire load once the value is known; the first lookup, under the lock,
  /// is out of line and cold, so that the callers' hot paths stay small.
  template <class Lookup>
  T LoadAndMaybeInit(Lookup&& lookup) {
    T value = value_.load(std::memory_order_acquire);
    if (__builtin_expect(value != T{}, 1)) return value;
    return Init(lookup);
  }

  T Load() const { return value_.load(std::memory_order_acquire); }

 private:
  template <class Lookup>
  [[gnu::noinline, gnu::cold]] T Init(Lookup& lookup) {
    std::lock_guard<std::mutex> lock(mutex_);
    T value = value_.load(std::memory_order_relaxed);
    if (value) return value;
    value = lookup();
    if (value) value_.store(value, std::memory_order_release);
    return value;
  }

  std::atomic<T> value_{};
  std::mutex mutex_;
};

}  // namespace jni
