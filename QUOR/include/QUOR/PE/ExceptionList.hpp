#pragma once
// The exception entries of a binary in file order, over the one block of slots the
// binary keeps them in. Each slot holds an entry of whatever form the parser gave it;
// all forms are standard-layout classes of ExceptionInfo's size that add no data to
// it, so an entry's ExceptionInfo sits at the start of its slot. The list reads as a
// list of pointers to the entries (ref_iterator over it yields ExceptionInfo&).
#include <cstddef>
#include <iterator>
#include <new>

#include "QUOR/PE/ExceptionInfo.hpp"

namespace QUOR::PE {

/// Room for one entry of any form.
struct alignas(ExceptionInfo) ExceptionSlot {
  unsigned char bytes[sizeof(ExceptionInfo)];
};

class ExceptionList {
 public:
  using value_type = ExceptionInfo*;

  class iterator {
   public:
    using value_type = ExceptionInfo*;
    using reference = ExceptionInfo*;
    using pointer = void;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    iterator(const ExceptionList* list, size_t index) : list_(list), index_(index) {}
    ExceptionInfo* operator*() const { return (*list_)[index_]; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }
    friend bool operator!=(const iterator& a, const iterator& b) { return a.index_ != b.index_; }

   private:
    const ExceptionList* list_;
    size_t index_;
  };
  using const_iterator = iterator;

  ExceptionList() = default;
  /// The entries that live in `first`..`first + count`.
  ExceptionList(ExceptionSlot* first, size_t count) : first_(first), count_(count) {}

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  ExceptionInfo* operator[](size_t index) const {
    return std::launder(reinterpret_cast<ExceptionInfo*>(first_[index].bytes));
  }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

 private:
  ExceptionSlot* first_ = nullptr;
  size_t count_ = 0;
};

}  // namespace QUOR::PE
