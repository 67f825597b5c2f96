#pragma once
#include "QUOR/ELF/Binary.hpp"
#include "QUOR/ELF/Parser.hpp"
#include "QUOR/ELF/Relocation.hpp"
#include "QUOR/ELF/utils.hpp"
