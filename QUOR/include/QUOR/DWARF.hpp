#pragma once
// QUOR's DWARF editor: build debug information in memory and write it to a file.
#include "QUOR/DWARF/Editor.hpp"
#include "QUOR/DWARF/editor/ArrayType.hpp"
#include "QUOR/DWARF/editor/BaseType.hpp"
#include "QUOR/DWARF/editor/CompilationUnit.hpp"
#include "QUOR/DWARF/editor/EnumType.hpp"
#include "QUOR/DWARF/editor/Function.hpp"
#include "QUOR/DWARF/editor/FunctionType.hpp"
#include "QUOR/DWARF/editor/PointerType.hpp"
#include "QUOR/DWARF/editor/StructType.hpp"
#include "QUOR/DWARF/editor/Type.hpp"
#include "QUOR/DWARF/editor/TypeDef.hpp"
#include "QUOR/DWARF/editor/Variable.hpp"
