// libFuzzer target for the format-independent parser and the format tests, which read
// a path: each input becomes the contents of an in-memory file (memfd) named by its
// /proc/self/fd path. Whatever the parser yields is walked through the generic view
// the bridge's quor.generic.Binary uses.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "QUOR/ELF/utils.hpp"
#include "QUOR/MachO/utils.hpp"
#include "QUOR/PE/utils.hpp"
#include "QUOR/Parser.hpp"
#include "QUOR/logging.hpp"
#include "time_limit.hpp"

namespace {

// One file for the whole process, rewritten for every input.
struct MemoryFile {
  int fd = memfd_create("quor-parser-fuzz", 0);
  std::string path = "/proc/self/fd/" + std::to_string(fd);

  bool hold(const uint8_t* data, size_t size) const {
    if (fd < 0 || ftruncate(fd, 0) != 0) return false;
    size_t done = 0;
    while (done < size) {
      const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

}  // namespace

namespace {

// One input, timed by run_timed below.
int fuzz_one(const uint8_t* data, size_t size) {
  static const MemoryFile file;
  static const bool quiet = (QUOR::logging::set_level(QUOR::logging::OFF), true);
  (void)quiet;
  if (!file.hold(data, size)) return 0;
  volatile uint64_t sink = QUOR::ELF::is_elf(file.path) + QUOR::PE::is_pe(file.path) +
                           QUOR::MachO::is_macho(file.path) + QUOR::MachO::is_fat(file.path);
  auto binary = QUOR::Parser::parse(file.path);
  if (!binary) return 0;
  sink = sink + binary->imagebase() + static_cast<uint64_t>(binary->architecture()) +
         binary->is_64bit() + static_cast<uint64_t>(binary->endianness()) +
         static_cast<uint64_t>(binary->format());
  for (uint64_t offset : {uint64_t{0}, uint64_t{size / 2}, uint64_t{size}, ~uint64_t{0}}) {
    for (uint64_t slide : {uint64_t{0}, uint64_t{0x1000}, ~uint64_t{0}}) {
      auto address = binary->offset_to_virtual_address(offset, slide);
      if (address) sink = sink + *address;
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return quor_fuzz::run_timed([data, size] { fuzz_one(data, size); });
}
