// ELF parse speed and memory beside their floor: bin/quor_elf_bench [FILE...] [-n ROUNDS].
// For each file it prints, in one run, the median time of QUOR's parse, that of a
// plain walk of the file's relocation tables (pread of each table, decoded into a
// flat array of address and type), their ratio, and the peak resident memory each
// adds. Without files: the JVM's libjvm.so and libLLVM-14, then the scale rows:
// files made for the run holding 100k, 1M, 2M and 4M RELA entries, each row's time
// and memory per relocation beside those of 100k (the baseline), so that a cost
// that grows faster than the table shows as a ratio above 1: first each file parsed
// once in a process of its own, as a program that opens one file does, then all in
// one process with glibc's allocator as it is and with freed memory kept for reuse.
// Not part of the test run.
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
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

/// Writes an x86-64 ELF file of one SHT_RELA section of `count` R_X86_64_RELATIVE
/// entries (and its section names) to `path`.
bool write_relocation_file(const std::string& path, uint64_t count) {
  const char names[] = "\0.rela.dyn\0.shstrtab";
  const uint64_t table_at = sizeof(Elf64_Ehdr);
  const uint64_t names_at = table_at + count * sizeof(Elf64_Rela);
  const uint64_t sections_at = (names_at + sizeof names + 7) & ~uint64_t{7};
  Elf64_Ehdr eh{};
  std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
  eh.e_ident[EI_CLASS] = ELFCLASS64;
  eh.e_ident[EI_DATA] = ELFDATA2LSB;
  eh.e_ident[EI_VERSION] = EV_CURRENT;
  eh.e_type = ET_DYN;
  eh.e_machine = EM_X86_64;
  eh.e_version = EV_CURRENT;
  eh.e_ehsize = sizeof(Elf64_Ehdr);
  eh.e_shoff = sections_at;
  eh.e_shentsize = sizeof(Elf64_Shdr);
  eh.e_shnum = 3;
  eh.e_shstrndx = 2;
  Elf64_Shdr sections[3] = {};
  sections[1].sh_name = 1;
  sections[1].sh_type = SHT_RELA;
  sections[1].sh_offset = table_at;
  sections[1].sh_size = count * sizeof(Elf64_Rela);
  sections[1].sh_entsize = sizeof(Elf64_Rela);
  sections[2].sh_name = 11;
  sections[2].sh_type = SHT_STRTAB;
  sections[2].sh_offset = names_at;
  sections[2].sh_size = sizeof names;

  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = pwrite(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh);
  std::vector<Elf64_Rela> block(65536);
  for (uint64_t done = 0; ok && done < count;) {
    const uint64_t n = std::min<uint64_t>(block.size(), count - done);
    for (uint64_t i = 0; i < n; ++i) {
      block[i] = {0x10000 + (done + i) * 8, ELF64_R_INFO(0, R_X86_64_RELATIVE),
                  static_cast<Elf64_Sxword>(done + i)};
    }
    const size_t bytes = n * sizeof(Elf64_Rela);
    ok =
        pwrite(fd, block.data(), bytes, static_cast<off_t>(table_at + done * sizeof(Elf64_Rela))) ==
        static_cast<ssize_t>(bytes);
    done += n;
  }
  ok = ok && pwrite(fd, names, sizeof names, static_cast<off_t>(names_at)) ==
                 static_cast<ssize_t>(sizeof names);
  ok = ok && pwrite(fd, sections, sizeof sections, static_cast<off_t>(sections_at)) ==
                 static_cast<ssize_t>(sizeof sections);
  return close(fd) == 0 && ok;
}

constexpr uint64_t kScaleCounts[] = {100000, 1000000, 2000000, 4000000};
/// The file a fresh process parses first (bench::warmed_up_cost); small, so that the
/// list it frees leaves the next one to fresh pages.
constexpr uint64_t kWarmUpCount = 1000;

/// In a process of its own (bench::median_fresh_cost).
bench::Cost measure_fresh(const std::vector<std::string>& args) {
  return bench::warmed_up_cost(
      args, [](const std::string& path) { auto binary = QUOR::ELF::Parser::parse(path); },
      [](const std::string& path) {
        Walk walk;
        plain_walk(path, walk);
      });
}

/// One row per file of kScaleCounts, each parsed (and walked) once in a fresh process
/// after a warm-up on `warm_up`: the median over `rounds` processes of CPU time and
/// page faults, per relocation beside the first (smallest) file's.
void fresh_rows_of(const std::vector<std::string>& paths, const std::string& warm_up, int rounds) {
  std::vector<bench::FreshSize> sizes;
  for (size_t i = 0; i < paths.size(); ++i) sizes.push_back({kScaleCounts[i], paths[i]});
  bench::print_fresh_rows("", "relocations", sizes, warm_up, rounds);
}

/// One row per file of kScaleCounts: CPU time (the kernel's included) and memory per
/// relocation of the parse and of the walk, each beside the first (smallest) file's.
void scale_rows_of(const std::vector<std::string>& paths, int rounds) {
  struct PerEntry {
    double parse_ns, walk_ns, parse_bytes, walk_bytes;
  };
  std::vector<PerEntry> rows;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const uint64_t count = kScaleCounts[i];
    size_t parsed = 0;
    const double parse_ms = bench::median_cpu_ms(rounds, [&] {
      auto binary = QUOR::ELF::Parser::parse(path);
      parsed = binary ? binary->relocations().size() : 0;
    });
    const double walk_ms = bench::median_cpu_ms(rounds, [&] {
      Walk fresh;  // each walk makes its array anew, as each parse makes its list
      plain_walk(path, fresh);
    });
    std::unique_ptr<QUOR::ELF::Binary> kept;
    const long long parse_rss =
        bench::peak_rss_added([&] { kept = QUOR::ELF::Parser::parse(path); });
    Walk kept_walk;
    const long long walk_rss = bench::peak_rss_added([&] { plain_walk(path, kept_walk); });
    const double n = static_cast<double>(count);
    rows.push_back({parse_ms * 1e6 / n, walk_ms * 1e6 / n, static_cast<double>(parse_rss) / n,
                    static_cast<double>(walk_rss) / n});
    const PerEntry& row = rows.back();
    const PerEntry& base = rows.front();
    std::printf(
        "  %8llu relocations (parsed %zu): parse %.2f ns = %.2fx, walk %.2f ns = %.2fx (parse "
        "%.2fx the walk); peak RSS parse %.1f B = %.2fx, walk %.1f B = %.2fx\n",
        static_cast<unsigned long long>(count), parsed, row.parse_ns, row.parse_ns / base.parse_ns,
        row.walk_ns, row.walk_ns / base.walk_ns, row.parse_ns / row.walk_ns, row.parse_bytes,
        row.parse_bytes / base.parse_bytes, row.walk_bytes, row.walk_bytes / base.walk_bytes);
  }
}

/// The scale rows, for files made for the run: each in a fresh process, then all in one
/// process in both memory regimes.
void scale_rows(int rounds) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quor-elf-bench-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return;
  }
  std::vector<uint64_t> counts(std::begin(kScaleCounts), std::end(kScaleCounts));
  counts.push_back(kWarmUpCount);  // the last file: what each fresh process parses first
  std::vector<std::string> paths;
  for (const uint64_t count : counts) {
    paths.push_back(folder + "/relocations-" + std::to_string(count) + ".so");
    if (!write_relocation_file(paths.back(), count)) {
      std::perror(paths.back().c_str());
      std::filesystem::remove_all(folder);
      return;
    }
  }
  const std::string warm_up = paths.back();
  paths.pop_back();
  std::printf(
      "scale, each file parsed once in a fresh process, as a program that opens one file does "
      "(after a warm-up parse of a %llu-entry file; the median of %d processes; per relocation, "
      "and the ratio to the 100k file's):\n",
      static_cast<unsigned long long>(kWarmUpCount), rounds);
  fresh_rows_of(paths, warm_up, rounds);
  for (const bool keep_memory : {false, true}) {
    std::printf(
        "scale, %s (files of one RELA table made for the run; per relocation, and the ratio to "
        "the 100k file's):\n",
        keep_memory ? "freed memory kept for reuse: the work alone"
                    : "glibc's allocator as it is: a table over 32 MiB on fresh pages each time");
    bench::in_child(keep_memory, [&] { scale_rows_of(paths, rounds); });
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == bench::kFreshProcess) {
    return bench::fresh_process_main(argc, argv, measure_fresh);
  }
  auto options = bench::parse_options(argc, argv);
  const bool defaults = options.files.empty();
  if (defaults) {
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
  if (defaults) scale_rows(options.rounds);
  return 0;
}
