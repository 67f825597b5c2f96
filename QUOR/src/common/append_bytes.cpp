#include "common/append_bytes.hpp"

namespace QUOR::detail {

void append_bytes(const Reader& file, uint64_t offset, uint64_t count, std::vector<uint8_t>& out) {
  if (const auto in_memory = file.slice(offset, count)) {
    out.insert(out.end(), in_memory->data(), in_memory->data() + count);
    return;
  }
  const size_t kept = out.size();
  out.resize(kept + count);
  file.read_bytes(offset, out.data() + kept, count);
}

}  // namespace QUOR::detail
