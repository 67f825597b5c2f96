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
  template <class Lookup>
  T LoadAndMaybeInit(Lookup&& lookup) {
    T value = value_.load(std::memory_order_acquire);
    if (value) return value;
    std::lock_guard<std::mutex> lock(mutex_);
    value = value_.load(std::memory_order_relaxed);
    if (value) return value;
    value = lookup();
    if (value) value_.store(value, std::memory_order_release);
    return value;
  }

  T Load() const { return value_.load(std::memory_order_acquire); }

 private:
  std::atomic<T> value_{};
  std::mutex mutex_;
};

}  // namespace jni
