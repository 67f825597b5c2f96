#pragma once
#include <memory>
#include <vector>

#include "QUOR/Binary.hpp"
#include "QUOR/ELF/Relocation.hpp"
#include "QUOR/iterators.hpp"

namespace QUOR::ELF {

class Binary : public QUOR::Binary {
 public:
  using relocations_t = std::vector<std::unique_ptr<Relocation>>;
  using it_relocations = ref_iterator<relocations_t&>;

  /// Every relocation of the file, in file order.
  it_relocations relocations() { return it_relocations(relocations_); }

 protected:
  relocations_t relocations_;
};

}  // namespace QUOR::ELF
