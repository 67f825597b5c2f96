#include "QUOR/Binary.hpp"

namespace QUOR {

// Out of line so that the vtable lives in libQUOR.
Binary::~Binary() = default;

}  // namespace QUOR
