#pragma once
// ref_iterator walks a container of owning pointers (the way QUOR objects keep their
// children) and yields references to the pointees.
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

namespace QUOR {

template <class Container>
class ref_iterator {
 public:
  using container_type = std::remove_reference_t<Container>;
  using pointer_type = typename container_type::value_type;  // std::unique_ptr<T>
  using value_type = typename pointer_type::element_type;
  using reference = value_type&;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::forward_iterator_tag;

  explicit ref_iterator(container_type& container)
      : container_(&container), it_(container.begin()), distance_(0) {}

  /// Number of elements of the whole container (not those left).
  size_t size() const { return container_->size(); }
  bool empty() const { return container_->empty(); }
  /// Index of the current element.
  size_t distance() const { return distance_; }

  reference operator*() const { return **it_; }
  value_type* operator->() const { return it_->get(); }
  reference operator[](size_t n) const { return *(*container_)[n]; }

  ref_iterator& operator++() {
    ++it_;
    ++distance_;
    return *this;
  }
  ref_iterator operator++(int) {
    ref_iterator before = *this;
    ++*this;
    return before;
  }

  ref_iterator begin() const { return ref_iterator(*container_); }
  ref_iterator end() const {
    ref_iterator e(*container_);
    e.it_ = container_->end();
    e.distance_ = container_->size();
    return e;
  }

  friend bool operator==(const ref_iterator& a, const ref_iterator& b) { return a.it_ == b.it_; }
  friend bool operator!=(const ref_iterator& a, const ref_iterator& b) { return !(a == b); }

 private:
  container_type* container_;
  typename container_type::iterator it_;
  size_t distance_;
};

template <class T>
using owned_list = std::vector<std::unique_ptr<T>>;

}  // namespace QUOR
