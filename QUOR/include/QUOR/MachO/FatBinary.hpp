#pragma once
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "QUOR/MachO/Binary.hpp"
#include "QUOR/iterators.hpp"

namespace QUOR::MachO {

/// The images of a file: one per architecture of a fat file, in the order of its
/// fat header (the slices that parsed), or the single image of a thin file.
class FatBinary {
 public:
  using binaries_t = std::vector<std::unique_ptr<Binary>>;
  using it_binaries = ref_iterator<binaries_t&>;

  FatBinary() = default;
  explicit FatBinary(binaries_t binaries) : binaries_(std::move(binaries)) {}
  FatBinary(const FatBinary&) = delete;
  FatBinary& operator=(const FatBinary&) = delete;
  virtual ~FatBinary();

  it_binaries binaries() { return it_binaries(binaries_); }
  it_binaries begin() { return binaries().begin(); }
  it_binaries end() { return binaries().end(); }

  size_t size() const { return binaries_.size(); }
  bool empty() const { return binaries_.empty(); }

  /// The binary at `index`, or null past the end.
  Binary* at(size_t index) { return index < binaries_.size() ? binaries_[index].get() : nullptr; }

  /// Moves the binary at `index` out of the fat binary (which then holds one less);
  /// null past the end.
  std::unique_ptr<Binary> take(size_t index);

 private:
  binaries_t binaries_;
};

}  // namespace QUOR::MachO
