#pragma once
// ref_iterator walks a container of the objects a QUOR object keeps, and yields
// references to them, whether the container holds them by value (records stored
// contiguously), through owning pointers, or through plain pointers into blocks the
// owner keeps elsewhere. A reference stays valid as long as the container's owner.
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace QUOR {

namespace iterator_detail {
/// How an element of a container reaches the object it stands for.
template <class Element>
struct pointee {
  static Element& get(Element& element) { return element; }
  static const Element& get(const Element& element) { return element; }
};
template <class T, class Deleter>
struct pointee<std::unique_ptr<T, Deleter>> {
  static T& get(const std::unique_ptr<T, Deleter>& pointer) { return *pointer; }
};
template <class T>
struct pointee<T*> {
  static T& get(T* pointer) { return *pointer; }
};
}  // namespace iterator_detail

template <class Container>
class ref_iterator {
 public:
  using container_type = std::remove_reference_t<Container>;
  using element_type = typename container_type::value_type;  // T, std::unique_ptr<T> or T*
  using base_iterator = decltype(std::declval<container_type&>().begin());
  using reference =
      decltype(iterator_detail::pointee<element_type>::get(*std::declval<base_iterator>()));
  using value_type = std::remove_reference_t<reference>;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::forward_iterator_tag;

  explicit ref_iterator(container_type& container)
      : container_(&container), it_(container.begin()), distance_(0) {}

  /// Number of elements of the whole container (not those left).
  size_t size() const { return container_->size(); }
  bool empty() const { return container_->empty(); }
  /// Index of the current element.
  size_t distance() const { return distance_; }

  reference operator*() const { return iterator_detail::pointee<element_type>::get(*it_); }
  value_type* operator->() const { return &**this; }
  reference operator[](size_t n) const {
    return iterator_detail::pointee<element_type>::get((*container_)[n]);
  }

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
  base_iterator it_;
  size_t distance_;
};

template <class T>
using owned_list = std::vector<std::unique_ptr<T>>;

}  // namespace QUOR
