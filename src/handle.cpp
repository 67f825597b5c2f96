#include "handle.hpp"

namespace quor_jni::detail {

namespace {
// A cache line each: threads taking different locks never share one.
struct alignas(64) DestroyLock {
  std::mutex mutex;
};
}  // namespace

std::mutex& destroy_lock(jlong impl) {
  static DestroyLock locks[64];
  // Handles are 16-byte aligned: the bits above those spread them over the locks.
  const auto address = static_cast<uint64_t>(impl);
  return locks[(address * 0x9E3779B97F4A7C15u) >> 58].mutex;
}

}  // namespace quor_jni::detail
