#pragma once
// Everything QUOR offers, in one include.
#include "QUOR/Binary.hpp"
#include "QUOR/DWARF.hpp"
#include "QUOR/ELF.hpp"
#include "QUOR/MachO.hpp"
#include "QUOR/PE.hpp"
#include "QUOR/Parser.hpp"
#include "QUOR/Relocation.hpp"
#include "QUOR/iterators.hpp"
#include "QUOR/logging.hpp"
#include "QUOR/result.hpp"
#include "QUOR/version.hpp"
