#pragma once
// How the editor's sources reach inside the objects they hand out.
#include <exception>
#include <memory>
#include <type_traits>

#include "DWARF/model.hpp"
#include "QUOR/DWARF/editor/ModelObject.hpp"
#include "QUOR/DWARF/editor/Type.hpp"
#include "common/log.hpp"

namespace QUOR::dwarf::detail {

struct Access {
  template <class Node>
  static Node* node(const editor::ModelObject<Node>& object) {
    return object.node_;
  }
  template <class Node>
  static const ModelPtr& model(const editor::ModelObject<Node>& object) {
    return object.model_;
  }
};

/// The node of `type` when it belongs to `model`; a type of another editor cannot
/// be referred to, so it is refused (with a warning) and nullptr is returned.
inline TypeNode* type_in(const ModelPtr& model, const editor::Type& type) {
  if (Access::model(type) != model) {
    QUOR::detail::log_warn("DWARF editor: a type of another editor was given; it is ignored");
    return nullptr;
  }
  return Access::node(type);
}

/// Runs `make` and returns what it made; an exception (out of memory) is logged and
/// yields the empty value, so none leaves the editor's public functions.
template <class Make>
auto guarded(const char* what, Make&& make) noexcept -> decltype(make()) {
  try {
    return make();
  } catch (const std::exception& e) {
    QUOR::detail::log_error("DWARF editor: {} failed: {}", what, e.what());
  } catch (...) {
    QUOR::detail::log_error("DWARF editor: {} failed", what);
  }
  if constexpr (!std::is_void_v<decltype(make())>) return {};
}

/// Makes an editor object of class `Object` onto `node`, sharing `model`.
template <class Object, class Node>
std::unique_ptr<Object> make_object(const ModelPtr& model, Node* node) {
  return std::make_unique<Object>(model, node);
}

}  // namespace QUOR::dwarf::detail
