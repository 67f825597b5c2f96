#pragma once
// A list whose elements never move once added, for records that others point to: it
// grows by chunks of doubling size, so that n elements cost about log(n) allocations
// and at most twice their room, where a deque makes one allocation every few records.
#include <cstddef>
#include <utility>
#include <vector>

namespace QUOR {

template <class T>
class stable_list {
 public:
  /// A new element at the end, made from `args`.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
      const size_t room = chunks_.empty() ? kFirstChunk : 2 * chunks_.back().capacity();
      chunks_.emplace_back().reserve(room);
    }
    ++size_;
    return chunks_.back().emplace_back(std::forward<Args>(args)...);
  }
  /// Removes the last element (there must be one).
  void pop_back() {
    chunks_.back().pop_back();
    --size_;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  /// Calls `visit` with each element, in the order they were added.
  template <class Visit>
  void for_each(Visit&& visit) {
    for (auto& chunk : chunks_) {
      for (auto& element : chunk) visit(element);
    }
  }

 private:
  static constexpr size_t kFirstChunk = 16;
  std::vector<std::vector<T>> chunks_;
  size_t size_ = 0;
};

}  // namespace QUOR
