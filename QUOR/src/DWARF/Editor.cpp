#include "QUOR/DWARF/Editor.hpp"

#include <atomic>

#include "DWARF/access.hpp"
#include "DWARF/atomic_file.hpp"
#include "DWARF/elf_file.hpp"
#include "DWARF/encoder.hpp"
#include "QUOR/Binary.hpp"
#include "QUOR/DWARF/benchmark.hpp"
#include "QUOR/DWARF/editor/CompilationUnit.hpp"
#include "QUOR/ELF/Binary.hpp"
#include "QUOR/ELF/enums.hpp"

namespace QUOR::dwarf {

namespace {

constexpr uint64_t kAlloc = 0x2;  // SHF_ALLOC

/// The ELF machine of a debug file for `arch`; 0 when there is none.
uint16_t elf_machine(ARCHITECTURES arch) {
  using ELF::ARCH;
  // An architecture outside these four gives 0, which from_binary turns into a null editor.
  switch (arch) {
    case ARCHITECTURES::X86: return static_cast<uint16_t>(ARCH::I386);
    case ARCHITECTURES::X86_64: return static_cast<uint16_t>(ARCH::X86_64);
    case ARCHITECTURES::ARM: return static_cast<uint16_t>(ARCH::ARM);
    case ARCHITECTURES::ARM64: return static_cast<uint16_t>(ARCH::AARCH64);
    default: return 0;
  }
}

/// Whether new models take their lock: false only while a benchmark measures what
/// the lock costs.
std::atomic<bool> serialise_models{true};

}  // namespace

namespace benchmark {
void serialise_new_models(bool serialise) { serialise_models.store(serialise); }
}  // namespace benchmark

Editor::Editor(std::shared_ptr<detail::Model> model) : model_(std::move(model)) {}
Editor::~Editor() = default;

std::unique_ptr<Editor> Editor::from_binary(Binary& binary) {
  return detail::guarded("from_binary", [&]() -> std::unique_ptr<Editor> {
    uint16_t machine = elf_machine(binary.architecture());
    if (machine == 0) return nullptr;
    auto model = std::make_shared<detail::Model>();
    model->machine = machine;
    model->is_64 = binary.is_64bit();
    model->big_endian = binary.endianness() == ENDIANNESS::BIG;
    model->serialised = serialise_models.load(std::memory_order_relaxed);
    // Not by format(): an ELF stand-in of another class may answer ELF.
    if (const auto* elf = dynamic_cast<const ELF::Binary*>(&binary)) {
      model->build_id = elf->build_id();
      const ELF::Section* note = elf->get_section(std::string(detail::kBuildIdSection));
      if (!model->build_id.empty() && note != nullptr && (note->flags() & kAlloc) != 0) {
        model->build_id_address = note->virtual_address();
      }
    }
    return std::make_unique<Editor>(std::move(model));
  });
}

std::unique_ptr<editor::CompilationUnit> Editor::create_compilation_unit() {
  return detail::guarded("create_compilation_unit",
                         [&]() -> std::unique_ptr<editor::CompilationUnit> {
                           const detail::ModelLock lock(model_);
                           detail::UnitNode& unit = model_->units.emplace_back();
                           return detail::make_object<editor::CompilationUnit>(model_, &unit);
                         });
}

std::unique_ptr<Editor> Editor::share() const {
  return detail::guarded("share", [&] { return std::make_unique<Editor>(model_); });
}

// Set once, by from_binary: no change can race this read.
const std::vector<uint8_t>& Editor::build_id() const { return model_->build_id; }

bool Editor::write(const std::string& path) {
  return detail::guarded("write", [&] {
    std::unique_ptr<detail::AtomicFile> file = detail::AtomicFile::create(path);
    if (!file) return false;
    {
      // No change while the model is read, nor two writes of one model at once (the
      // encoder notes its DIE offsets in it).
      const detail::ModelLock lock(model_);
      if (!detail::write_debug_file(*model_, *file)) {
        QUOR::detail::log_error("DWARF editor: nothing written to '{}'", path);
        return false;
      }
    }
    return file->commit();
  });
}

}  // namespace QUOR::dwarf
