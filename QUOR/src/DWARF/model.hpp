#pragma once
// The debug information an editor builds, before it is encoded. Every object the
// editor hands out (units, functions, types, ...) shares ownership of one Model and
// points at a node inside it: nodes live in containers that never move them, so an
// object stays valid whatever else is destroyed, and destroying one removes
// nothing that was built. They may be used from several threads: every public
// function of the editor holds the model's lock (ModelLock) while it runs.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DWARF/model_lock.hpp"
#include "DWARF/name.hpp"
#include "DWARF/node_list.hpp"
#include "QUOR/stable_list.hpp"

namespace QUOR::dwarf::detail {

/// What a name is the name of, for the warning when it is cut: a kind ("function"),
/// and for a part of something else that one's kind and name (a "parameter" of
/// "function" "main").
struct NameOf {
  const char* kind;
  const char* owner_kind = nullptr;
  std::string_view owner = {};
};

/// Logs that the name `text` of `of` holds a NUL at `nul` and is cut there.
void warn_name_cut(std::string_view text, size_t nul, const NameOf& of);

/// `text` up to its first NUL: what a reader of a DWARF string sees, and so all
/// that the model keeps of a name (the encoder then never looks for a NUL). A cut
/// is logged, naming what the name is of.
inline std::string_view visible_part(std::string_view text, const NameOf& of) {
  const size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return text;
  warn_name_cut(text, nul, of);
  return text.substr(0, nul);
}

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

/// How a warning names a type of `kind`.
const char* kind_name(TypeKind kind);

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
  stable_list<BlockNode> block_nodes;  // every block of the function
  NodeList<BlockNode> blocks;          // those directly in the function, in order
  std::vector<LabelNode> labels;
  std::vector<ParameterLocation> parameter_locations;  // in the order given: the last wins
  bool has_block_locals = false;                       // some block has a stack variable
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
  stable_list<TypeNode> types;
  stable_list<FunctionNode> functions;
  stable_list<VariableNode> globals;
  stable_list<VariableNode> locals;  // of every function
  stable_list<ParameterNode> parameters;
  std::vector<Entry> entries;
  uint64_t offset = 0;  // filled while writing
  // The bytes .debug_str takes for the names of the unit's nodes at most (names
  // of 4 bytes or more, with their NUL): the encoder makes room for them once.
  uint64_t name_bytes = 0;
  NameStore long_names;  // the bytes of the names of 16 bytes or more

  /// What the model keeps of the name `text` of one of the unit's nodes, `of`.
  Name keep_name(const std::string& text, const NameOf& of) {
    const std::string_view kept = visible_part(text, of);
    if (kept.size() >= 4) name_bytes += kept.size() + 1;
    return Name(kept, long_names);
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
  ModelMutex mutex;
  // False only where a benchmark asked for a model without the lock, to measure
  // what the lock costs (QUOR/DWARF/benchmark.hpp).
  bool serialised = true;

  uint8_t address_size() const { return is_64 ? 8 : 4; }
};

using ModelPtr = std::shared_ptr<Model>;

/// Holds `model`'s lock for its scope. Every public function of the editor takes
/// one before it touches a node, and calls no other public function while it holds
/// it (the lock is not recursive).
class ModelLock {
 public:
  explicit ModelLock(Model& model) : mutex_(model.serialised ? &model.mutex : nullptr) {
    if (mutex_ != nullptr) mutex_->lock();
  }
  explicit ModelLock(const ModelPtr& model) : ModelLock(*model) {}
  ModelLock(const ModelLock&) = delete;
  ModelLock& operator=(const ModelLock&) = delete;
  ~ModelLock() {
    if (mutex_ != nullptr) mutex_->unlock();
  }

 private:
  ModelMutex* mutex_;
};

}  // namespace QUOR::dwarf::detail
