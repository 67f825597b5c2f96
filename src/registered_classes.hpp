#pragma once
// Every Java class with native methods, in the order JNI_OnLoad registers them. A new
// class is one line here.
#include "Utils.hpp"
#include "dwarf/BuildIdNatives.hpp"
#include "dwarf/Editor.hpp"
#include "dwarf/editor/ArrayType.hpp"
#include "dwarf/editor/BaseType.hpp"
#include "dwarf/editor/CompilationUnit.hpp"
#include "dwarf/editor/EnumType.hpp"
#include "dwarf/editor/FidelityNatives.hpp"
#include "dwarf/editor/Function.hpp"
#include "dwarf/editor/FunctionType.hpp"
#include "dwarf/editor/PointerType.hpp"
#include "dwarf/editor/StructType.hpp"
#include "dwarf/editor/Type.hpp"
#include "dwarf/editor/TypeDef.hpp"
#include "dwarf/editor/Variable.hpp"
#include "elf/Binary.hpp"
#include "elf/Relocation.hpp"
#include "elf/Utils.hpp"
#include "generic/Binary.hpp"
#include "generic/Relocation.hpp"
#include "internal/Checked.hpp"
#include "internal/Cleanup.hpp"
#include "macho/Binary.hpp"
#include "macho/FatBinary.hpp"
#include "macho/Header.hpp"
#include "macho/Utils.hpp"
#include "pe/Binary.hpp"
#include "pe/CHPEMetadata.hpp"
#include "pe/CHPEMetadataARM64.hpp"
#include "pe/CHPEMetadataX86.hpp"
#include "pe/CodeIntegrity.hpp"
#include "pe/DataDirectory.hpp"
#include "pe/ExceptionInfo.hpp"
#include "pe/LoadConfiguration.hpp"
#include "pe/RuntimeFunctionAArch64.hpp"
#include "pe/RuntimeFunctionX64.hpp"
#include "pe/Utils.hpp"
#include "pe/aarch64/PackedFunction.hpp"
#include "pe/aarch64/UnpackedFunction.hpp"
#include "registration.hpp"

namespace quor_jni {

// The classes of the bridge's contract with the Java side, in the order of their
// RegisterNatives calls. Each logs "'<class>' registered" once registered, except
// that a class written AnnouncedAfter<W, N> logs its message after the N classes that
// follow it (the classes nested under it) logged theirs.
// clang-format off
using RegisteredClasses = ClassList<
    Utils,
    dwarf::Editor,
    dwarf::editor::CompilationUnit,
    AnnouncedAfter<dwarf::editor::Function, 3>,
    dwarf::editor::Function::Parameter,
    dwarf::editor::Function::LexicalBlock,
    dwarf::editor::Function::Label,
    dwarf::editor::Variable,
    dwarf::editor::Type,
    dwarf::editor::BaseType,
    AnnouncedAfter<dwarf::editor::EnumType, 1>,
    dwarf::editor::EnumType::Value,
    dwarf::editor::FunctionType,
    dwarf::editor::FunctionType::Parameter,
    dwarf::editor::PointerType,
    dwarf::editor::StructType,
    dwarf::editor::TypeDef,
    dwarf::editor::ArrayType,
    AnnouncedAfter<generic::Binary, 1>,
    generic::Relocation,
    elf::Binary,
    elf::Binary::RelocationsIterator,
    elf::Relocation,
    elf::Utils,
    pe::Binary,
    pe::LoadConfiguration,
    pe::CHPEMetadata,
    pe::CHPEMetadataARM64,
    pe::CHPEMetadataX86,
    pe::CodeIntegrity,
    pe::DataDirectory,
    pe::Binary::ExceptionsIterator,
    pe::ExceptionInfo,
    pe::RuntimeFunctionAArch64,
    pe::aarch64::PackedFunction,
    pe::aarch64::UnpackedFunction,
    pe::RuntimeFunctionX64,
    pe::Utils,
    macho::Header,
    macho::Binary,
    macho::FatBinary,
    macho::FatBinary::Iterator,
    macho::Utils>;

// Classes of our own Java side beyond those: registered after them, without a
// message, each only where the Java side has it.
using OwnClasses = ClassList<
    internal::Cleanup,
    dwarf::BuildIdNatives,
    dwarf::editor::FidelityNatives,
    internal::Checked>;
// clang-format on

}  // namespace quor_jni
