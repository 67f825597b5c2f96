#include "common/file.hpp"

#include "common/file_io.hpp"

namespace QUOR::detail {

std::optional<std::vector<uint8_t>> read_file(const std::string& path, uint64_t max_size) {
  auto file = io::InputFile::open(path);
  if (!file || file->size() > max_size) return std::nullopt;
  std::vector<uint8_t> data(static_cast<size_t>(file->size()));
  const auto got = file->read_at(0, data.data(), data.size());
  if (!got) return std::nullopt;
  data.resize(*got);  // the file may have shrunk meanwhile
  return data;
}

std::optional<std::vector<uint8_t>> read_file_prefix(const std::string& path, size_t count) {
  auto file = io::InputFile::open(path);
  if (!file) return std::nullopt;
  std::vector<uint8_t> data(count);
  const auto got = file->read_at(0, data.data(), data.size());
  if (!got) return std::nullopt;
  data.resize(*got);
  return data;
}

}  // namespace QUOR::detail
