// ELF parse speed and memory beside their floor: bin/quor_elf_bench [FILE...] [-n ROUNDS].
// For each file it prints, in one run, the median time of QUOR's parse, that of a
// plain walk of the file's relocation tables (pread of each table, decoded into a
// flat array of address and type), their ratio, and the peak resident memory each
// adds. Without files: the JVM's libjvm.so and libLLVM-14. Not part of the test run.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "QUOR/ELF.hpp"
#include "common/bench.hpp"

namespace {

namespace bench = quor_test::bench;

struct Flat {
  uint64_t address;
  uint32_t type;
};

struct Walk {
  std::vector<Flat> relocations;
  uint64_t table_bytes = 0;
};

bool pread_all(int fd, void* out, size_t count, uint64_t offset) {
  return pread(fd, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

// The floor: what any reader of an ELF64 little-endian file's relocations must do.
// Returns false for other files.
bool plain_walk(const std::string& path, Walk& walk) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* p) {
    close(*p);
    delete p;
  });
  Elf64_Ehdr eh;
  if (!pread_all(fd, &eh, sizeof eh, 0) || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr)) {
    return false;
  }
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!pread_all(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), eh.e_shoff)) {
    return false;
  }
  uint64_t count = 0;
  for (const auto& s : sections) {
    if (s.sh_type == SHT_RELA) count += s.sh_size / sizeof(Elf64_Rela);
    if (s.sh_type == SHT_REL) count += s.sh_size / sizeof(Elf64_Rel);
    if (s.sh_type == SHT_RELR) count += s.sh_size / 8 * 63;  // at most
  }
  walk.relocations.clear();
  walk.relocations.reserve(count);
  walk.table_bytes = 0;
  std::vector<uint8_t> table;
  for (const auto& s : sections) {
    if (s.sh_type != SHT_RELA && s.sh_type != SHT_REL && s.sh_type != SHT_RELR) continue;
    table.resize(s.sh_size);
    if (!pread_all(fd, table.data(), table.size(), s.sh_offset)) return false;
    walk.table_bytes += s.sh_size;
    if (s.sh_type == SHT_RELR) {
      uint64_t next = 0;
      for (size_t at = 0; at + 8 <= table.size(); at += 8) {
        uint64_t entry;
        std::memcpy(&entry, table.data() + at, 8);
        if ((entry & 1) == 0) {
          walk.relocations.push_back({entry, R_X86_64_RELATIVE});
          next = entry + 8;
          continue;
        }
        for (unsigned bit = 1; bit < 64; ++bit) {
          if ((entry >> bit) & 1)
            walk.relocations.push_back({next + (bit - 1) * 8, R_X86_64_RELATIVE});
        }
        next += 63 * 8;
      }
      continue;
    }
    const size_t size = s.sh_type == SHT_RELA ? sizeof(Elf64_Rela) : sizeof(Elf64_Rel);
    for (size_t at = 0; at + size <= table.size(); at += size) {
      Elf64_Rel r;
      std::memcpy(&r, table.data() + at, sizeof r);
      walk.relocations.push_back({r.r_offset, static_cast<uint32_t>(ELF64_R_TYPE(r.r_info))});
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = bench::parse_options(argc, argv);
  if (options.files.empty()) {
    options.files = {"/usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so",
                     "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1"};
  }
  for (const auto& path : options.files) {
    Walk walk;
    if (!plain_walk(path, walk)) {
      std::fprintf(stderr, "%s: not a readable ELF64 little-endian file\n", path.c_str());
      continue;
    }
    size_t relocations = 0;
    const double parse_ms = bench::median_ms(options.rounds, [&] {
      auto binary = QUOR::ELF::Parser::parse(path);
      relocations = binary ? binary->relocations().size() : 0;
    });
    const double walk_ms = bench::median_ms(options.rounds, [&] { plain_walk(path, walk); });
    std::unique_ptr<QUOR::ELF::Binary> kept;
    const long long parse_rss =
        bench::peak_rss_added([&] { kept = QUOR::ELF::Parser::parse(path); });
    Walk kept_walk;
    const long long walk_rss = bench::peak_rss_added([&] { plain_walk(path, kept_walk); });
    std::printf(
        "%s: %zu relocations (the walk: %zu) in %.2f MiB of tables\n"
        "  parse %.3f ms, plain walk %.3f ms, ratio %.2f\n"
        "  peak RSS added: parse %.2f MiB, plain walk %.2f MiB\n",
        path.c_str(), relocations, walk.relocations.size(),
        bench::mib(static_cast<long long>(walk.table_bytes)), parse_ms, walk_ms,
        walk_ms > 0 ? parse_ms / walk_ms : 0.0, bench::mib(parse_rss), bench::mib(walk_rss));
  }
  return 0;
}
