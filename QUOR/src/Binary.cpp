#include "QUOR/Binary.hpp"

#include "QUOR/Relocation.hpp"

namespace QUOR {

// Out of line so that the vtables live in libQUOR.
Binary::~Binary() = default;
Relocation::~Relocation() = default;

}  // namespace QUOR
