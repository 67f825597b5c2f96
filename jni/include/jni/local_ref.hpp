#pragma once
// Owns a JNI local reference and deletes it at scope exit (DeleteLocalRef is one of
// the calls allowed while an exception is pending). release() hands it to the caller,
// typically as a native method's result.
#include <jni.h>

#include <utility>

#include "jni/thread_guard.hpp"

namespace jni {

template <class T = jobject>
class LocalRef {
 public:
  LocalRef() = default;
  explicit LocalRef(T ref) : ref_(ref) {}
  ~LocalRef() { reset(); }
  LocalRef(LocalRef&& other) noexcept : ref_(other.release()) {}
  LocalRef& operator=(LocalRef&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = other.release();
    }
    return *this;
  }
  LocalRef(const LocalRef&) = delete;
  LocalRef& operator=(const LocalRef&) = delete;

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  T release() { return std::exchange(ref_, nullptr); }
  void reset() {
    if (ref_) JniEnv::GetEnv()->DeleteLocalRef(std::exchange(ref_, nullptr));
  }

 private:
  T ref_ = nullptr;
};

}  // namespace jni
