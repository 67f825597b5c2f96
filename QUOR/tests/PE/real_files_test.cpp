// Images made by the toolchains of the machine, cross-checked against llvm-readobj-14
// and GNU objdump.
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

#include "PE/crafted.hpp"
#include "PE/fixtures.hpp"
#include "PE/load_config_fields.hpp"
#include "PE/toolchain.hpp"
#include "QUOR/PE.hpp"
#include "QUOR/Parser.hpp"
#include "common/readobj.hpp"
#include "common/toolchain.hpp"

namespace quor_pe_test {
namespace {

using namespace QUOR::PE;
using namespace QUOR::PE::unwind_aarch64;
using namespace quor_test::support;

// make builds the image when a test calls it and returns its path, or an empty string when the
// tools for it are not there.
struct Toolchain {
  const char* what;
  std::string (*make)();
};
const Toolchain kImages[] = {
    {"mingw-w64 x86-64", [] { return mingw_image("x64.exe", true, kMingwSource); }},
    {"mingw-w64 i686", [] { return mingw_image("x86.exe", false, kMingwSource); }},
    {"clang + lld-link ARM64", [] { return msvc_image("arm64.exe", "aarch64", kArm64Source); }},
};

// Indexed by DataDirectory::TYPES, so the order must stay that of the directory table. With "RVA"
// or "Size" added, each name is a key of llvm-readobj's output: entry 9 gives "TLSTableRVA" and
// "TLSTableSize".
const char* const kDirectoryNames[DataDirectory::MAX_ENTRIES] = {"ExportTable",
                                                                 "ImportTable",
                                                                 "ResourceTable",
                                                                 "ExceptionTable",
                                                                 "CertificateTable",
                                                                 "BaseRelocationTable",
                                                                 "Debug",
                                                                 "Architecture",
                                                                 "GlobalPtr",
                                                                 "TLSTable",
                                                                 "LoadConfigTable",
                                                                 "BoundImport",
                                                                 "IAT",
                                                                 "DelayImportDescriptor",
                                                                 "CLRRuntimeHeader",
                                                                 "Reserved"};

TEST(RealFiles, HeadersAndDirectoriesMatchTheOracles) {
  if (!have(tool::llvm_readobj)) GTEST_SKIP() << "llvm-readobj-14 missing";
  for (const auto& image : kImages) {
    SCOPED_TRACE(image.what);
    const std::string path = image.make();
    if (path.empty()) {
      // A missing toolchain leaves out its own image only; the others are still checked.
      std::cerr << "skipped: " << image.what << " not available\n";
      continue;
    }
    ASSERT_TRUE(QUOR::PE::is_pe(path));
    auto binary = Parser::parse(path, QUOR::PE::ParserConfig::all());
    ASSERT_NE(binary, nullptr);
    auto generic = QUOR::Parser::parse(path);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->format(), QUOR::FORMATS::PE);

    auto header = readobj_blocks(readobj("--file-headers", path).text, "ImageOptionalHeader");
    // Exactly one block must be found, as the checks below index header[0] without looking again.
    ASSERT_EQ(header.size(), 1u);
    EXPECT_EQ(binary->imagebase(), readobj_number(header[0]["ImageBase"]));
    EXPECT_EQ(binary->is_64bit(), header[0]["Magic"] == "0x20B");
    // i386 images keep no function table.
    if (binary->machine() == 0x14c) {
      EXPECT_TRUE(binary->exceptions().empty());
    }
    for (uint32_t i = 0; i < DataDirectory::MAX_ENTRIES; ++i) {
      const auto* dir = binary->data_directory(static_cast<DataDirectory::TYPES>(i));
      // Unused directories must be present too, with the RVA and size the oracle prints for them.
      ASSERT_NE(dir, nullptr);
      EXPECT_EQ(dir->RVA(), readobj_number(header[0][std::string(kDirectoryNames[i]) + "RVA"]));
      EXPECT_EQ(dir->size(), readobj_number(header[0][std::string(kDirectoryNames[i]) + "Size"]));
    }

    if (!have(tool::objdump)) {
      // The comparison with llvm-readobj is already done for this image, so only the objdump part
      // is left out.
      continue;
    }
    // GNU objdump -p: "ImageBase\t\t0000000140000000" and "Entry a <rva> <size> ...".
    std::istringstream dump(run(quote(tool::objdump) + " -p " + quote(path)).text);
    size_t entries = 0;
    for (std::string line; std::getline(dump, line);) {
      std::istringstream words(line);
      std::string first, index, rva, size;
      words >> first;
      if (first == "ImageBase") {
        words >> rva;
        EXPECT_EQ(binary->imagebase(), std::stoull(rva, nullptr, 16));
      } else if (first == "Entry" && (words >> index >> rva >> size)) {
        // objdump prints the index in hexadecimal, so "a" is entry 10.
        const auto* dir = binary->data_directory(
            static_cast<DataDirectory::TYPES>(std::stoul(index, nullptr, 16)));
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(dir->RVA(), std::stoull(rva, nullptr, 16)) << line;
        EXPECT_EQ(dir->size(), std::stoull(size, nullptr, 16)) << line;
        ++entries;
      }
    }
    // Debian's objdump reads no ARM64 images.
    if (binary->machine() != 0xaa64) {
      // Without this count, a change in objdump's output format would match no line and the loop
      // would pass without comparing anything.
      EXPECT_EQ(entries, DataDirectory::MAX_ENTRIES);
    }
  }
}

TEST(RealFiles, SectionsAndOffsetsMatchObjdump) {
  const std::string path = mingw_image("x64.exe", true, kMingwSource);
  if (path.empty() || !have(tool::objdump)) GTEST_SKIP() << "mingw-w64 or objdump missing";
  auto binary = Parser::parse(path);
  ASSERT_NE(binary, nullptr);
  // objdump -h: "  1 .text  <size> <vma> <lma> <file off> <align>"; mingw images carry
  // long names ("/4") for their debug sections, which the string table resolves.
  std::istringstream dump(run(quote(tool::objdump) + " -h " + quote(path)).text);
  std::vector<std::string> names;
  size_t checked = 0;
  for (std::string line; std::getline(dump, line);) {
    std::istringstream words(line);
    std::string index, name, size, vma, lma, offset;
    // Lines with fewer than six words, such as blank ones, are no section rows.
    if (!(words >> index >> name >> size >> vma >> lma >> offset)) continue;
    // The column heading has enough words to get this far, but its first word is not a number.
    if (index.find_first_not_of("0123456789") != std::string::npos) continue;
    // The name is kept before the test for raw data, so that .bss still takes part in the
    // comparison of the names.
    names.push_back(name);
    // Sections without raw data (.bss) have no file offset to map.
    if (std::stoull(size, nullptr, 16) == 0 || std::stoull(offset, nullptr, 16) == 0) continue;
    auto va = binary->offset_to_virtual_address(std::stoull(offset, nullptr, 16));
    ASSERT_TRUE(va.has_value()) << line;
    // objdump's VMA already includes the image base, as does the address returned when no base is
    // given.
    EXPECT_EQ(*va, std::stoull(vma, nullptr, 16)) << line;
    // The second argument takes the place of the image base. With a base of 0x140000000, a section
    // at 0x140001000 must come out at 0x1000 + 0x10000 = 0x11000.
    auto slid = binary->offset_to_virtual_address(std::stoull(offset, nullptr, 16), 0x10000);
    EXPECT_EQ(*slid, std::stoull(vma, nullptr, 16) - binary->imagebase() + 0x10000);
    ++checked;
  }
  std::vector<std::string> ours;
  for (auto& section : binary->sections()) ours.push_back(section.name());
  // Comparing the whole lists checks the order and the number of sections as well as the resolved
  // long names.
  EXPECT_EQ(ours, names);
  EXPECT_GT(checked, 3u);
  // Offset 0x40 lies in the headers, before any section; they are mapped at the image base with
  // their offsets unchanged.
  EXPECT_EQ(*binary->offset_to_virtual_address(0x40), binary->imagebase() + 0x40);
  EXPECT_FALSE(binary->offset_to_virtual_address(uint64_t{1} << 40).has_value());
}

// A real image and what llvm-readobj --unwind says of its function table.
struct Unwind {
  std::unique_ptr<QUOR::PE::Binary> binary;
  // Block i and exception entry i describe the same function; the tests pair them by index alone.
  std::vector<std::map<std::string, std::string>> functions;  // the RuntimeFunction blocks
  uint64_t base = 0, table = 0;  // the image base; the file offset of the table
};

// Fills `u` from `path`: an image whose function table has as many entries as the
// oracle prints.
void read_unwind(const std::string& path, Unwind& u) {
  // A failed ASSERT returns from this function only and leaves `u` partly filled, so callers wrap
  // the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  u.binary = Parser::parse(path);
  ASSERT_NE(u.binary, nullptr);
  u.functions = readobj_blocks(readobj("--unwind", path).text, "RuntimeFunction");
  // Equal counts are what allow the tests to index `functions` with an entry's number.
  ASSERT_EQ(u.binary->exceptions().size(), u.functions.size());
  u.base = u.binary->imagebase();
  // The directory gives an RVA, while the entries report their place as a file offset, so the
  // start of the table is converted once here.
  const auto table = u.binary->rva_to_offset(
      u.binary->data_directory(DataDirectory::TYPES::EXCEPTION_TABLE)->RVA());
  ASSERT_TRUE(table.has_value());
  u.table = *table;
}

TEST(RealFiles, X64ExceptionEntriesMatchReadobj) {
  const std::string path = mingw_image("x64.exe", true, kMingwSource);
  if (path.empty() || !have(tool::llvm_readobj))
    GTEST_SKIP() << "mingw-w64 or llvm-readobj missing";
  Unwind image;
  ASSERT_NO_FATAL_FAILURE(read_unwind(path, image));
  auto entries = image.binary->exceptions();
  ASSERT_GT(entries.size(), 10u);
  const uint64_t base = image.base, table = image.table;
  size_t handlers = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    // A copy that can be changed, since reading a missing key with [] inserts it.
    auto f = image.functions[i];
    ASSERT_EQ(entries[i].arch(), ExceptionInfo::ARCH::X86_64);
    const auto& e = static_cast<const RuntimeFunctionX64&>(entries[i]);
    // An x86-64 entry is three 32-bit words, 12 bytes: entry 3 must lie 36 bytes into the table.
    EXPECT_EQ(e.offset(), table + 12 * i);
    // The oracle prints virtual addresses and the entries hold RVAs, so the image base is added to
    // each of them.
    EXPECT_EQ(base + e.rva_start(), readobj_number(f["StartAddress"]));
    EXPECT_EQ(base + e.rva_end(), readobj_number(f["EndAddress"]));
    EXPECT_EQ(base + e.unwind_rva(), readobj_number(f["UnwindInfoAddress"]));
    ASSERT_NE(e.unwind_info(), nullptr);
    EXPECT_EQ(e.unwind_info()->version, readobj_number(f["Version"]));
    EXPECT_EQ(e.unwind_info()->flags, readobj_number(f["Flags"]));
    EXPECT_EQ(e.unwind_info()->sizeof_prologue, readobj_number(f["PrologSize"]));
    EXPECT_EQ(e.unwind_info()->count_opcodes, readobj_number(f["UnwindCodeCount"]));
    // Each unwind code takes two bytes, so a count of 5 means 10 raw bytes.
    EXPECT_EQ(e.unwind_info()->raw_opcodes.size(), 2 * e.unwind_info()->count_opcodes);
    // The key is counted before it is read with [], which would insert it and make a missing
    // handler look present.
    EXPECT_EQ(e.unwind_info()->handler.has_value(), f.count("Handler") == 1);
    if (e.unwind_info()->handler) {
      EXPECT_EQ(base + *e.unwind_info()->handler, readobj_number(f["Handler"]));
      ++handlers;
    }
  }
  // At least one function must have a handler, or the branch above would never have been tested.
  EXPECT_GT(handlers, 0u);
}

TEST(RealFiles, Arm64ExceptionEntriesMatchReadobj) {
  const std::string path = msvc_image("arm64.exe", "aarch64", kArm64Source);
  if (path.empty() || !have(tool::llvm_readobj))
    GTEST_SKIP() << "clang, lld-link or llvm-readobj missing";
  Unwind image;
  ASSERT_NO_FATAL_FAILURE(read_unwind(path, image));
  auto entries = image.binary->exceptions();
  const uint64_t base = image.base, table = image.table;
  size_t packed = 0, scoped = 0, with_handler = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    auto f = image.functions[i];
    ASSERT_EQ(entries[i].arch(), ExceptionInfo::ARCH::ARM64);
    const auto& e = static_cast<const RuntimeFunctionAArch64&>(entries[i]);
    EXPECT_EQ(base + e.rva(), readobj_number(f["Function"]));
    EXPECT_EQ(e.offset(), table + 8 * i);
    EXPECT_EQ(e.length(), readobj_number(f["FunctionLength"]));
    if (f.count("ExceptionRecord") == 0) {
      ++packed;
      ASSERT_EQ(e.flag(), readobj_number(f["Fragment"])
                              ? RuntimeFunctionAArch64::PACKED_FLAGS::PACKED_FRAGMENT
                              : RuntimeFunctionAArch64::PACKED_FLAGS::PACKED);
      const auto& p = static_cast<const PackedFunction&>(e);
      EXPECT_EQ(p.reg_F(), readobj_number(f["RegF"]));
      EXPECT_EQ(p.reg_I(), readobj_number(f["RegI"]));
      EXPECT_EQ(p.H(), readobj_number(f["HomedParameters"]));
      EXPECT_EQ(p.CR(), readobj_number(f["CR"]));
      EXPECT_EQ(p.frame_size(), readobj_number(f["FrameSize"]));
      continue;
    }
    ASSERT_EQ(e.flag(), RuntimeFunctionAArch64::PACKED_FLAGS::UNPACKED);
    const auto& u = static_cast<const UnpackedFunction&>(e);
    EXPECT_EQ(base + u.xdata_rva(), readobj_number(f["ExceptionRecord"]));
    EXPECT_EQ(u.version(), readobj_number(f["Version"]));
    EXPECT_EQ(u.X(), readobj_number(f["ExceptionData"]) == 1);
    EXPECT_EQ(u.E(), readobj_number(f["EpiloguePacked"]) == 1);
    EXPECT_EQ(u.unwind_code().size(), readobj_number(f["ByteCodeLength"]));
    EXPECT_EQ(u.unwind_code_offset(), u.epilog_scopes_offset() + 4 * u.epilog_scopes().size());
    if (!u.E()) {
      ASSERT_EQ(u.epilog_scopes().size(), readobj_number(f["EpilogueScopes"]));
      for (size_t s = 0; s < u.epilog_scopes().size(); ++s) {
        const std::string suffix = s == 0 ? "" : fmt::format("#{}", s);
        EXPECT_EQ(u.epilog_scopes()[s].start_offset, 4 * readobj_number(f["StartOffset" + suffix]));
        EXPECT_EQ(u.epilog_scopes()[s].start_index,
                  readobj_number(f["EpilogueStartIndex" + suffix]));
      }
      scoped += !u.epilog_scopes().empty();
    }
    EXPECT_EQ(u.X(), f.count("Routine") == 1);
    if (u.X()) {
      EXPECT_EQ(base + u.exception_handler(), readobj_number(f["Routine"]));
      EXPECT_EQ(u.exception_handler_offset(), u.unwind_code_offset() + u.unwind_code().size());
      ++with_handler;
    } else {
      EXPECT_EQ(u.exception_handler_offset(), 0u);
    }
  }
  EXPECT_GT(packed, 0u);
  EXPECT_GT(scoped, 0u);
  EXPECT_GT(with_handler, 0u);
}

}  // namespace
}  // namespace quor_pe_test
