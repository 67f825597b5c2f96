#pragma once
// The debug information an editor builds, before it is encoded. Every handle the
// editor hands out (units, functions, types, ...) shares ownership of one Model and
// points at a node inside it: nodes live in containers that never move them, so a
// handle stays valid whatever else is destroyed, and destroying a handle removes
// nothing that was built.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DWARF/name.hpp"
#include "DWARF/node_pool.hpp"

namespace QUOR::dwarf::detail {

/// `text` up to its first NUL: what a reader of a DWARF string sees, and so all
/// that the model keeps of a name (the encoder then never looks for a NUL).
inline std::string visible_name(const std::string& text) { return text.substr(0, text.find('\0')); }

struct UnitNode;

enum class TypeKind : uint8_t {
  GENERIC,  // a type known only by its name
  VOID,     // no DIE of its own: a reference to it is an absent DW_AT_type
  POINTER,
  BASE,
  ENUM,
  FUNCTION,
  STRUCT,
  TYPEDEF,
  ARRAY,
  CONST,  // a const-qualified target
};

struct TypeNode;

/// One enumerator (name, value), structure member (name, type, offset) or
/// subroutine-type parameter (type).
struct Field {
  Name name;
  TypeNode* type = nullptr;
  int64_t value = 0;
};

struct TypeNode {
  TypeKind kind = TypeKind::GENERIC;
  UnitNode* unit = nullptr;
  Name name;
  uint64_t size = 0;
  uint64_t count = 0;          // arrays
  uint32_t encoding = 0;       // base types: a DW_ATE_* value, 0 for none
  uint32_t tag = 0;            // structures: DW_TAG_{class,structure,union}_type
  TypeNode* target = nullptr;  // pointee, aliased, element or return type
  std::vector<Field> fields;   // enumerators, members or parameters
  uint64_t die_offset = 0;     // filled while writing
};

struct VariableNode {
  enum class Location : uint8_t { NONE, ADDRESS, STACK };
  Name name;
  Location location = Location::NONE;
  bool external = false;
  uint64_t value = 0;  // the address, or the frame-base offset as two's complement
  TypeNode* type = nullptr;
  VariableNode* next = nullptr;  // a function's next local
};

struct ParameterNode {
  Name name;
  TypeNode* type = nullptr;
  ParameterNode* next = nullptr;  // the function's next parameter
};

struct Range {
  uint64_t start;
  uint64_t end;
};

struct LabelNode {
  uint64_t address;
  Name name;
};

/// A lexical block: its code, its own stack variables and the blocks nested in it,
/// which a debugger sees only while the program is inside it.
struct BlockNode {
  Range range{0, 0};
  NodeList<VariableNode> locals;  // in the unit's pool
  NodeList<BlockNode> blocks;     // nested ones, in the function's extras
  BlockNode* next = nullptr;      // the next block of the same parent
};

/// Where a parameter is: at `offset` from the function's frame base.
struct ParameterLocation {
  const ParameterNode* parameter;
  int64_t offset;
};

/// What few functions have, kept apart so that a function's node stays small.
struct FunctionExtras {
  std::vector<Range> ranges;
  std::deque<BlockNode> block_nodes;  // every block of the function, never moved
  NodeList<BlockNode> blocks;         // those directly in the function, in order
  std::vector<LabelNode> labels;
  std::vector<ParameterLocation> parameter_locations;  // the last one given wins
  bool has_block_locals = false;                       // some block has a stack variable

  /// The offset given to `parameter`, if any.
  const int64_t* location_of(const ParameterNode& parameter) const {
    for (auto it = parameter_locations.rbegin(); it != parameter_locations.rend(); ++it) {
      if (it->parameter == &parameter) return &it->offset;
    }
    return nullptr;
  }
};

struct FunctionNode {
  enum class Code : uint8_t { NONE, ADDRESS, LOW_HIGH, RANGES };
  Name name;
  UnitNode* unit = nullptr;
  Code code = Code::NONE;
  bool external = false;
  bool prototyped = false;  // its parameters are all known (DW_AT_prototyped)
  uint64_t low = 0;
  uint64_t high = 0;
  TypeNode* return_type = nullptr;
  NodeList<ParameterNode> parameters;      // in the unit's pool
  NodeList<VariableNode> locals;           // in the unit's pool
  std::unique_ptr<FunctionExtras> extras;  // ranges (Code::RANGES), blocks, labels; may be null

  FunctionExtras& extra() {
    if (!extras) extras = std::make_unique<FunctionExtras>();
    return *extras;
  }
};

/// What a unit holds, in the order it was created: the writer emits the unit's
/// children in this order.
struct Entry {
  enum class Kind : uint8_t { TYPE, FUNCTION, VARIABLE };
  Kind kind;
  void* node;
};

struct UnitNode {
  std::string producer;
  std::string name;
  NodePool<TypeNode> types;
  NodePool<FunctionNode> functions;
  NodePool<VariableNode> globals;
  NodePool<VariableNode> locals;  // of every function
  NodePool<ParameterNode> parameters;
  std::vector<Entry> entries;
  uint64_t offset = 0;  // filled while writing
  // The bytes .debug_str takes for the names of the unit's nodes at most (names
  // of 4 bytes or more, with their NUL): the encoder makes room for them once.
  uint64_t name_bytes = 0;

  /// What the model keeps of the name `text` of one of the unit's nodes.
  Name keep_name(const std::string& text) {
    const std::string_view kept = std::string_view(text).substr(0, text.find('\0'));
    if (kept.size() >= 4) name_bytes += kept.size() + 1;
    return Name(kept);
  }
};

/// What the editor copied from the binary, and everything built since.
struct Model {
  uint16_t machine = 0;  // EM_*
  bool is_64 = false;
  bool big_endian = false;
  std::vector<uint8_t> build_id;  // the binary's GNU build ID, copied into the file
  // The address of the binary's .note.gnu.build-id when it is loaded: the note is
  // written at the same address, so that a debugger relocates the file with the
  // binary (a position-independent one included) by that section.
  std::optional<uint64_t> build_id_address;
  std::deque<UnitNode> units;

  uint8_t address_size() const { return is_64 ? 8 : 4; }
};

using ModelPtr = std::shared_ptr<Model>;

}  // namespace QUOR::dwarf::detail
