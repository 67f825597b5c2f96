#pragma once
// Offsets and sizes of the PE headers (winnt.h: IMAGE_DOS_HEADER, IMAGE_FILE_HEADER,
// IMAGE_OPTIONAL_HEADER32/64, IMAGE_SECTION_HEADER).
#include <cstdint>

namespace QUOR::PE::layout {

constexpr uint16_t DOS_MAGIC = 0x5a4d;         // "MZ"
constexpr uint32_t PE_SIGNATURE = 0x00004550;  // "PE\0\0"
constexpr uint64_t DOS_HEADER_SIZE = 64;
constexpr uint64_t E_LFANEW = 0x3c;

// From the PE signature.
constexpr uint64_t COFF_HEADER = 4;
constexpr uint64_t COFF_HEADER_SIZE = 20;
constexpr uint64_t OPTIONAL_HEADER = COFF_HEADER + COFF_HEADER_SIZE;

// From the COFF header.
constexpr uint64_t COFF_MACHINE = 0;
constexpr uint64_t COFF_NUMBER_OF_SECTIONS = 2;
constexpr uint64_t COFF_POINTER_TO_SYMBOL_TABLE = 8;
constexpr uint64_t COFF_NUMBER_OF_SYMBOLS = 12;
constexpr uint64_t COFF_SIZE_OF_OPTIONAL_HEADER = 16;
constexpr uint64_t COFF_SYMBOL_SIZE = 18;

// From the optional header; the two forms differ from the image base on.
constexpr uint64_t OPT_MAGIC = 0;
constexpr uint64_t OPT_ADDRESS_OF_ENTRY_POINT = 16;
constexpr uint64_t OPT_SIZE_OF_HEADERS = 60;

struct OptionalHeaderForm {
  uint64_t image_base;
  unsigned image_base_width;
  uint64_t number_of_rva_and_sizes;
  uint64_t data_directories;
};
constexpr OptionalHeaderForm PE32_FORM = {28, 4, 92, 96};
constexpr OptionalHeaderForm PE32_PLUS_FORM = {24, 8, 108, 112};

constexpr uint64_t DATA_DIRECTORY_SIZE = 8;

constexpr uint64_t SECTION_HEADER_SIZE = 40;
constexpr uint64_t SECTION_NAME_SIZE = 8;
constexpr uint64_t SECTION_VIRTUAL_SIZE = 8;
constexpr uint64_t SECTION_VIRTUAL_ADDRESS = 12;
constexpr uint64_t SECTION_SIZE_OF_RAW_DATA = 16;
constexpr uint64_t SECTION_POINTER_TO_RAW_DATA = 20;
constexpr uint64_t SECTION_CHARACTERISTICS = 36;

}  // namespace QUOR::PE::layout
