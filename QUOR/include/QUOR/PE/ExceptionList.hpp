#pragma once
// The exception entries of a binary in file order, over the blocks the binary keeps
// them in: an x86-64 table is one block of RuntimeFunctionX64 walked in place; an
// ARM64 table, which mixes three forms, lists its entries through pointers. Either
// way the list reads as a list of pointers to the entries (ref_iterator over it
// yields ExceptionInfo&).
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "QUOR/PE/ExceptionInfo.hpp"
#include "QUOR/PE/RuntimeFunctionX64.hpp"

namespace QUOR::PE {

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
  /// The x86-64 entries `first`..`first + count`, in place.
  ExceptionList(RuntimeFunctionX64* first, size_t count) : x64_(first), x64_count_(count) {}
  /// The entries that `entries` points to, in its order.
  explicit ExceptionList(std::vector<ExceptionInfo*> entries) : listed_(std::move(entries)) {}

  size_t size() const { return x64_ != nullptr ? x64_count_ : listed_.size(); }
  bool empty() const { return size() == 0; }
  ExceptionInfo* operator[](size_t index) const {
    return x64_ != nullptr ? static_cast<ExceptionInfo*>(&x64_[index]) : listed_[index];
  }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, size()); }

 private:
  RuntimeFunctionX64* x64_ = nullptr;
  size_t x64_count_ = 0;
  std::vector<ExceptionInfo*> listed_;
};

}  // namespace QUOR::PE
