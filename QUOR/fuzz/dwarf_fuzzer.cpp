// Drives the DWARF editor with call sequences read from the input: any mix of
// kinds, values (sizes, counts, offsets, addresses), foreign types and object
// destructions, then encodes. Nothing may crash, leak or read freed memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DWARF/access.hpp"
#include "DWARF/encoder.hpp"
#include "QUOR/Binary.hpp"
#include "QUOR/DWARF.hpp"
#include "QUOR/logging.hpp"
#include "time_limit.hpp"

namespace {

using namespace QUOR::dwarf;
using namespace QUOR::dwarf::editor;

// Turns the fuzzer's bytes into arguments. Reads never fail: past the end each byte is 0, so a
// step cut short still finishes with zeros. The bytes are borrowed, not copied, and must outlive
// this object.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // First byte is the most significant. If only 01 02 remain, the result is 0x0102000000000000.
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }
  // One letter repeated one to four times, so equal names turn up often. An exhausted input gives
  // "a".
  std::string name() { return std::string(1 + byte() % 4, static_cast<char>('a' + byte() % 26)); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class AnyBinary : public QUOR::Binary {
 public:
  AnyBinary(uint8_t pick) : pick_(pick) {}
  QUOR::FORMATS format() const override { return QUOR::FORMATS::ELF; }
  QUOR::ARCHITECTURES architecture() const override {
    // The ten enumerators are 0 to 9, so 10 to 15 wrap round to 0 to 5.
    return static_cast<QUOR::ARCHITECTURES>((pick_ & 0x0f) % 10);
  }
  bool is_64bit() const override { return pick_ & 0x10; }
  QUOR::ENDIANNESS endianness() const override {
    return pick_ & 0x20 ? QUOR::ENDIANNESS::BIG : QUOR::ENDIANNESS::LITTLE;
  }
  QUOR::result<uint64_t> offset_to_virtual_address(uint64_t o, uint64_t) const override {
    return o;
  }

 private:
  uint8_t pick_;
};

// Lends one element, or null when there is none, in which case no input byte is used. The pointer
// survives growth of the vector, which moves only the owning pointers, but not a drop of that
// element.
template <class T>
T* pick(std::vector<std::unique_ptr<T>>& items, Input& in) {
  if (items.empty()) return nullptr;
  return items[in.byte() % items.size()].get();
}

// Destroys one handle, not what it built in the model. An empty list is left alone and uses no
// byte.
template <class T>
void drop(std::vector<std::unique_ptr<T>>& items, Input& in) {
  if (!items.empty()) items.erase(items.begin() + in.byte() % items.size());
}

}  // namespace

namespace {

// One input, timed by run_timed below.
int fuzz_one(const uint8_t* data, size_t size) {
  // The library's warnings about bad input would cost more than the work itself.
  static const bool quiet = (QUOR::logging::set_level(QUOR::logging::OFF), true);
  (void)quiet;
  Input in(data, size);
  auto binary = std::make_unique<AnyBinary>(in.byte());
  auto editor = Editor::from_binary(*binary);
  if (!editor) return 0;
  AnyBinary other_binary(0x12);  // x86-64: a second editor, for foreign types
  auto other = Editor::from_binary(other_binary);
  auto other_unit = other->create_compilation_unit();

  std::vector<std::unique_ptr<CompilationUnit>> units;
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<Function>> functions;
  std::vector<std::unique_ptr<Variable>> variables;
  std::vector<std::shared_ptr<void>> parts;  // values, members, parameters, labels
  std::vector<std::unique_ptr<Function::LexicalBlock>> blocks;
  types.push_back(other_unit->create_void_type());
  units.push_back(editor->create_compilation_unit());
  // Held by the fuzzer, so everything built can be encoded whichever objects go.
  QUOR::dwarf::detail::ModelPtr model = QUOR::dwarf::detail::Access::model(*units.front());

  for (int steps = 0; !in.empty() && steps < 256; ++steps) {
    CompilationUnit* unit = pick(units, in);
    Type* type = pick(types, in);
    Function* function = pick(functions, in);
    switch (in.byte() % 25) {
      case 0:
        if (editor) units.push_back(editor->create_compilation_unit());
        break;
      case 1:
        if (unit) unit->set_producer(in.name()).set_name(in.name());
        break;
      case 2:
        if (unit) functions.push_back(unit->create_function(in.name()));
        break;
      case 3:
        if (unit) variables.push_back(unit->create_variable(in.name()));
        break;
      case 4:
        if (unit) types.push_back(unit->create_generic_type(in.name()));
        break;
      case 5:
        if (unit) types.push_back(unit->create_enum(in.name()));
        break;
      case 6:
        if (unit && type) types.push_back(unit->create_typedef(in.name(), *type));
        break;
      case 7:
        if (unit) {
          auto kind = static_cast<StructType::TYPE>(in.byte() % 4);
          types.push_back(unit->create_structure(in.name(), kind));
        }
        break;
      case 8:
        if (unit) {
          auto encoding = static_cast<BaseType::ENCODING>(in.byte() % 10);
          types.push_back(unit->create_base_type(in.name(), in.u64(), encoding));
        }
        break;
      case 9:
        if (unit) types.push_back(unit->create_function_type(in.name()));
        break;
      case 10:
        if (unit) types.push_back(unit->create_void_type());
        break;
      case 11:
        if (unit && type) types.push_back(unit->create_array(in.name(), *type, in.u64()));
        break;
      case 12:
        if (type) types.push_back(in.byte() & 1 ? type->const_of() : type->pointer_to());
        break;
      case 13:
        // The kind-specific calls, on whatever kind the type really is.
        if (auto* e = dynamic_cast<EnumType*>(type)) {
          e->set_size(in.u64());
          parts.push_back(e->add_value(in.name(), static_cast<int64_t>(in.u64())));
        } else if (auto* s = dynamic_cast<StructType*>(type)) {
          s->set_size(in.u64());
          Type* member = pick(types, in);
          if (member) parts.push_back(s->add_member(in.name(), *member, in.u64()));
        } else if (auto* f = dynamic_cast<FunctionType*>(type)) {
          Type* t = pick(types, in);
          if (t) f->set_return_type(*t);
          if (t) parts.push_back(f->add_parameter(*t));
        }
        break;
      case 14:
        if (function) function->set_address(in.u64());
        break;
      case 15:
        if (function) function->set_low_high(in.u64(), in.u64());
        break;
      case 16:
        if (function) {
          std::vector<Function::range_t> ranges(in.byte() % 4);
          for (auto& r : ranges) r = {in.u64(), in.u64()};
          function->set_ranges(ranges);
        }
        break;
      case 17:
        if (function && type) {
          function->set_external().set_return_type(*type).set_prototyped();
          auto parameter = function->add_parameter(in.name(), *type);
          if (parameter && (in.byte() & 1)) parameter->set_stack_offset(in.u64());
          parts.push_back(std::move(parameter));
        }
        break;
      case 18:
        if (function) {
          variables.push_back(function->create_stack_variable(in.name()));
          variables.back()->set_stack_offset(in.u64());
        }
        break;
      case 19:
        if (function) {
          blocks.push_back(function->add_lexical_block(in.u64(), in.u64()));
          parts.push_back(function->add_label(in.u64(), in.name()));
        }
        break;
      case 20:
        if (Variable* v = pick(variables, in)) {
          v->set_addr(in.u64()).set_external();
          if (type) v->set_type(*type);
        }
        break;
      case 21:
        switch (in.byte() % 4) {
          case 0: drop(units, in); break;
          case 1: drop(types, in); break;
          case 2: drop(functions, in); break;
          default: drop(variables, in); break;
        }
        break;
      case 22:
        if (in.byte() & 1)
          binary.reset();
        else
          editor.reset();
        break;
      case 23:
        // Scopes in scopes, each with variables of its own.
        if (Function::LexicalBlock* block = pick(blocks, in)) {
          if (in.byte() & 1) {
            blocks.push_back(block->add_lexical_block(in.u64(), in.u64()));
          } else {
            variables.push_back(block->create_stack_variable(in.name()));
            if (variables.back()) variables.back()->set_stack_offset(in.u64());
          }
        }
        break;
      default:
        parts.clear();
        if (in.byte() & 1) blocks.clear();
        break;
    }
  }
  // Encode in memory (the file write itself has its own tests).
  QUOR::dwarf::detail::MemoryOutput out;
  QUOR::dwarf::detail::write_debug_file(*model, out);
  return 0;
}

}  // namespace

// run_timed may repeat a slow body, so fuzz_one builds its state anew on each call, apart from the
// one-time log setting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quor_fuzz::run_timed([data, size] { fuzz_one(data, size); });
}
