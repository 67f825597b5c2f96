#pragma once
// A view of records that their owner keeps contiguously: what a parsed object hands out
// without a copy (QUOR's public headers ask no more than C++17 of a user, which has no
// std::span).
#include <cstddef>

namespace QUOR {

template <class T>
class span {
 public:
  using value_type = T;
  using iterator = const T*;

  constexpr span() = default;
  constexpr span(const T* data, size_t size) : data_(size != 0 ? data : nullptr), size_(size) {}

  constexpr const T* data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const T* begin() const { return data_; }
  constexpr const T* end() const { return data_ + size_; }
  constexpr const T& operator[](size_t index) const { return data_[index]; }
  constexpr const T& front() const { return data_[0]; }
  constexpr const T& back() const { return data_[size_ - 1]; }

 private:
  const T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace QUOR
