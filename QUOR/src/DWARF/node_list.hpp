#pragma once
// The nodes of one owner (the parameters of a function, the blocks of a block, ...),
// chained through the nodes themselves, which live in the unit's lists.
#include <cstddef>
#include <iterator>

namespace QUOR::dwarf::detail {

/// The nodes that belong to one owner (the parameters of a function, ...), in the
/// order they were added, chained through their `next`: the owner holds two
/// pointers and no allocation of its own. The nodes live in one of the
/// unit's stable lists.
template <class Node>
class NodeList {
 public:
  void append(Node& node) {
    node.next = nullptr;
    if (last_ == nullptr) {
      first_ = &node;
    } else {
      last_->next = &node;
    }
    last_ = &node;
  }
  bool empty() const { return first_ == nullptr; }

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = const Node*;
    using reference = const Node&;

    explicit Iterator(const Node* node) : node_(node) {}
    const Node& operator*() const { return *node_; }
    const Node* operator->() const { return node_; }
    Iterator& operator++() {
      node_ = node_->next;
      return *this;
    }
    bool operator==(const Iterator& other) const { return node_ == other.node_; }
    bool operator!=(const Iterator& other) const { return node_ != other.node_; }

   private:
    const Node* node_;
  };

  Iterator begin() const { return Iterator(first_); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

}  // namespace QUOR::dwarf::detail
