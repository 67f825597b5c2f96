#pragma once
// Where the model keeps its nodes. A model of a large binary holds millions of
// them, built one call at a time and walked once per write, so each kind lives in
// blocks of many nodes: a node never moves once made (handles point at it), one
// allocation serves a block, the nodes of a walk lie side by side in memory, and
// all of them go at once with their blocks.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace QUOR::dwarf::detail {

template <class Node>
class NodePool {
  struct Block {
    std::unique_ptr<Node[]> nodes;
    size_t size;
    size_t capacity;
  };

 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  /// A new node, default-constructed, at the end.
  Node& emplace_back() {
    if (blocks_.empty() || blocks_.back().size == blocks_.back().capacity) {
      // Blocks double up to kMaxBlock: a unit of a few nodes holds a few nodes.
      const size_t capacity =
          blocks_.empty() ? kFirstBlock : std::min(2 * blocks_.back().capacity, kMaxBlock);
      blocks_.push_back({std::make_unique<Node[]>(capacity), 0, capacity});
    }
    Block& block = blocks_.back();
    ++size_;
    return block.nodes[block.size++];
  }
  size_t size() const { return size_; }

  template <class Element, class BlockPointer>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = Element*;
    using reference = Element&;

    explicit Iterator(BlockPointer block) : block_(block) {}
    Element& operator*() const { return block_->nodes[index_]; }
    Element* operator->() const { return &block_->nodes[index_]; }
    Iterator& operator++() {
      if (++index_ == block_->size) {
        ++block_;
        index_ = 0;
      }
      return *this;
    }
    bool operator==(const Iterator& other) const {
      return block_ == other.block_ && index_ == other.index_;
    }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    BlockPointer block_;
    size_t index_ = 0;
  };
  using iterator = Iterator<Node, Block*>;
  using const_iterator = Iterator<const Node, const Block*>;

  iterator begin() { return iterator(blocks_.data()); }
  iterator end() { return iterator(blocks_.data() + blocks_.size()); }
  const_iterator begin() const { return const_iterator(blocks_.data()); }
  const_iterator end() const { return const_iterator(blocks_.data() + blocks_.size()); }

 private:
  static constexpr size_t kFirstBlock = 4;
  static constexpr size_t kMaxBlock = 1024;

  std::vector<Block> blocks_;  // every block holds at least one node
  size_t size_ = 0;
};

/// The nodes that belong to one owner (the parameters of a function, ...), in the
/// order they were added, chained through their `next`: the owner holds two
/// pointers and no allocation of its own. The nodes live in a NodePool.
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
