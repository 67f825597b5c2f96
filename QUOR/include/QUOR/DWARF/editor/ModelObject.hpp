#pragma once
// The common ground of every object the DWARF editor hands out: a share in the
// editor's model plus the place in it that the object stands for. Any of them keeps
// the whole model alive, so they may be destroyed in any order (the editor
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
class ModelObject {
 public:
  ModelObject(std::shared_ptr<detail::Model> model, Node* node)
      : model_(std::move(model)), node_(node) {}
  ModelObject(const ModelObject&) = delete;
  ModelObject& operator=(const ModelObject&) = delete;
  virtual ~ModelObject() = default;

 protected:
  friend struct detail::Access;
  std::shared_ptr<detail::Model> model_;
  Node* node_;
};

}  // namespace QUOR::dwarf::editor
