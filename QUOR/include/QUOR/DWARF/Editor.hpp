#pragma once
#include <memory>
#include <string>
#include <vector>

namespace QUOR {
class Binary;
}

namespace QUOR::dwarf {

namespace detail {
struct Model;
}
namespace editor {
class CompilationUnit;
}

/// Builds DWARF 5 debug information for one binary and writes it as a standalone
/// ELF file (the debug sections only) that a debugger loads next to the binary.
///
/// The editor copies what it needs from the binary (class, machine, byte order), so
/// the binary may be destroyed first. The editor, its units and everything made
/// from them share one model: any of them keeps it alive, they may be destroyed in
/// any order, and `write` writes everything added, whichever objects are gone.
///
/// Any of them may be used from several threads at once: the model's changes are
/// serialised (each call holds the model's lock, a write for its whole length), so
/// each call is made whole, in some order. Destroying an object while another thread
/// calls it stays the caller's error, as for any C++ object; a thread that writes
/// while another may destroy the editor writes through share().
class Editor {
 public:
  /// An editor for `binary`, or an empty pointer when its architecture has no ELF
  /// debug-file form here (x86, x86-64, Arm and AArch64 have).
  static std::unique_ptr<Editor> from_binary(Binary& binary);

  explicit Editor(std::shared_ptr<detail::Model> model);
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;
  ~Editor();

  std::unique_ptr<editor::CompilationUnit> create_compilation_unit();

  /// Another editor over the same model: what is built through either is written by
  /// both, and the model lives while any of them does.
  std::unique_ptr<Editor> share() const;

  /// The GNU build ID of the binary, copied from it; empty when it had none (or is
  /// not an ELF file). The file `write` makes carries it in a .note.gnu.build-id,
  /// so that debuggers take the file for the binary's own debug file.
  const std::vector<uint8_t>& build_id() const;

  /// Writes the DWARF of every unit to `path`, replacing it atomically: the target
  /// is either the old file or the complete new one. A symlink is followed and the
  /// file it names replaced (the link stays); a target that exists and is not a
  /// regular file is refused and left alone. A replaced file keeps its permission
  /// bits, a new one gets 0666 less the umask. True when the file was written;
  /// failures are logged and return false.
  bool write(const std::string& path);

 private:
  std::shared_ptr<detail::Model> model_;
};

}  // namespace QUOR::dwarf
