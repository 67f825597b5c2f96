#pragma once
// A list whose elements never move once added, for records that others point to (a
// PE binary's unwind records, the nodes of a DWARF model, which handles point at).
// It grows by chunks that double from a few elements up to kMaxChunk: n elements
// cost about n / kMaxChunk allocations and little room beyond their own, where a
// deque makes one allocation every few records; a list of a few elements holds a few.
// The elements of a walk lie side by side, chunk after chunk, and all go at once.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace QUOR {

template <class T>
class stable_list {
 public:
  stable_list() = default;
  stable_list(const stable_list&) = delete;
  stable_list& operator=(const stable_list&) = delete;
  stable_list(stable_list&&) noexcept = default;
  stable_list& operator=(stable_list&&) noexcept = default;

  /// A new element at the end, made from `args`.
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
      const size_t room =
          chunks_.empty() ? kFirstChunk : std::min(2 * chunks_.back().capacity(), kMaxChunk);
      chunks_.emplace_back().reserve(room);
    }
    ++size_;
    return chunks_.back().emplace_back(std::forward<Args>(args)...);
  }
  /// Removes the last element (there must be one).
  void pop_back() {
    chunks_.back().pop_back();
    if (chunks_.back().empty()) chunks_.pop_back();  // every chunk holds an element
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

  template <class Element, class ChunkPointer>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Element*;
    using reference = Element&;

    explicit Iterator(ChunkPointer chunk) : chunk_(chunk) {}
    Element& operator*() const { return (*chunk_)[index_]; }
    Element* operator->() const { return &(*chunk_)[index_]; }
    Iterator& operator++() {
      if (++index_ == chunk_->size()) {
        ++chunk_;
        index_ = 0;
      }
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return chunk_ == other.chunk_ && index_ == other.index_;
    }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    ChunkPointer chunk_;
    size_t index_ = 0;
  };
  using iterator = Iterator<T, std::vector<T>*>;
  using const_iterator = Iterator<const T, const std::vector<T>*>;

  iterator begin() { return iterator(chunks_.data()); }
  iterator end() { return iterator(chunks_.data() + chunks_.size()); }
  const_iterator begin() const { return const_iterator(chunks_.data()); }
  const_iterator end() const { return const_iterator(chunks_.data() + chunks_.size()); }

 private:
  static constexpr size_t kFirstChunk = 4;
  static constexpr size_t kMaxChunk = 1024;

  std::vector<std::vector<T>> chunks_;  // each holds at least one element
  size_t size_ = 0;
};

}  // namespace QUOR
