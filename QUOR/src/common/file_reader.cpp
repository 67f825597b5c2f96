// FileReader over the system's file calls (common/file_io.hpp), on every platform.
#include "common/file_reader.hpp"

#include "common/file_io.hpp"

namespace QUOR::detail {

FileReader::~FileReader() = default;

namespace {

// Adapts io::InputFile to the FileReader interface and owns the open file, which closes along with
// it.
class SystemFileReader final : public FileReader {
 public:
  explicit SystemFileReader(io::InputFile file) : file_(std::move(file)) {}
  uint64_t size() const override { return file_.size(); }
  size_t read_at(uint64_t offset, void* out, size_t count) const override {
    // A failed read becomes 0, so callers see an error as a file that ended, and bytes read before
    // the error are not counted.
    return file_.read_at(offset, static_cast<uint8_t*>(out), count).value_or(0);
  }

 private:
  io::InputFile file_;
};

}  // namespace

std::unique_ptr<FileReader> FileReader::open(const std::string& path) {
  auto file = io::InputFile::open(path);
  if (!file) return nullptr;
  return std::make_unique<SystemFileReader>(std::move(*file));
}

}  // namespace QUOR::detail
