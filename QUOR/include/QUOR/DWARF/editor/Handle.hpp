#pragma once
// The common ground of every object the DWARF editor hands out: a share in the
// editor's model plus the place in it that the object stands for. Any handle keeps
// the whole model alive, so handles may be destroyed in any order (the editor
// first, a unit before its functions, ...) and destroying one removes nothing that
// was built.
#include <memory>
#include <utility>

namespace QUOR::dwarf::detail {
struct Model;
struct Access;
}  // namespace QUOR::dwarf::detail

namespace QUOR::dwarf::editor {

template <class Node>
class Handle {
 public:
  Handle(std::shared_ptr<detail::Model> model, Node* node)
      : model_(std::move(model)), node_(node) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  virtual ~Handle() = default;

 protected:
  friend struct detail::Access;
  std::shared_ptr<detail::Model> model_;
  Node* node_;
};

}  // namespace QUOR::dwarf::editor
