/*
 * Reads file bytes into a vector sized for the request, then cut to the count that read_at
 * returns.
 */
#include "common/file.hpp"

#include "common/file_reader.hpp"

namespace QUOR::detail {

std::optional<std::vector<uint8_t>> read_file_range(const std::string& path, uint64_t offset,
                                                    size_t count) {
  const auto file = FileReader::open(path);
  if (!file) return std::nullopt;
  // Allocated and zeroed at the full count before the read, however short the file is.
  std::vector<uint8_t> data(count);
  data.resize(file->read_at(offset, data.data(), count));
  return data;
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path, uint64_t max_size) {
  const auto file = FileReader::open(path);
  // Checked before the allocation, so max_size also bounds the memory; a file of exactly max_size
  // passes.
  if (!file || file->size() > max_size) return std::nullopt;
  std::vector<uint8_t> data(static_cast<size_t>(file->size()));
  data.resize(file->read_at(0, data.data(), data.size()));  // the file may have shrunk
  return data;
}

}  // namespace QUOR::detail
