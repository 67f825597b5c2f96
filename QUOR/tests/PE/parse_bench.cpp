// PE exception-table parse speed and memory beside their floor:
// bin/quor_pe_bench [FILE...] [-n ROUNDS]. For each image it prints, in one run, the
// median CPU time of QUOR's parse and that of a plain walk (pread of the headers and of
// the exception directory, decoded into a flat array), their ratio, the peak resident
// memory each adds, and the bound the parse keeps to: the tables the walk reads, 32
// bytes an entry and 1 MiB.
//
// "bridge": the parse the bridge makes, which leaves x86-64 UNWIND_INFO records out and
// decodes ARM64 .xdata records; its walk reads the .xdata heads and codes the bridge
// hands to Java. "unwind": x86-64 images parsed with their UNWIND_INFO records, beside
// a walk that reads the sections they lie in and decodes their heads and codes.
//
// Without files: the largest x86-64 DLLs of the machine's mingw-w64 runtime, images
// that clang and lld-link make of many functions for x86-64 and ARM64, and the
// crafted tables of the memory bounds (crafted_tables.hpp), after the scale rows:
// crafted tables of 100k, 1M and 4M entries, each parsed once in a process of its own,
// as a program that opens one image does, then all in one process with glibc's
// allocator as it is and with freed memory kept for reuse. Not part of the test run.
#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PE/crafted_tables.hpp"
#include "PE/toolchain.hpp"
#include "QUOR/PE.hpp"
#include "common/bench.hpp"
#include "common/toolchain.hpp"

namespace {

namespace bench = quor_test::bench;

struct Flat {
  uint32_t begin, word, unwind;
  uint32_t codes_at;  // the entry's unwind codes in Walk::codes, after their 2-byte count
};

struct Walk {
  std::vector<Flat> entries;
  std::vector<uint8_t> codes;  // each record's code count (2 bytes) and codes, back to back
  uint64_t table_bytes = 0;
  uint64_t section_bytes = 0;  // of the sections read for unwind records
};

class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  bool read(void* out, size_t count, uint64_t offset) const {
    return pread(fd_, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct RawSection {
  uint32_t va, vsize, raw_size, raw_offset;
};

enum class Records { none, x64_unwind, arm64_xdata };

// The floor: what any reader of a PE32+ image's exception table must do, and of its
// unwind records what `records` says.
bool plain_walk(const std::string& path, bool with_unwind, Walk& walk) {
  Fd fd(path);
  if (!fd.ok()) return false;
  uint8_t head[4096];
  if (!fd.read(head, sizeof head, 0)) return false;
  const uint32_t pe = u32(head + 0x3c);
  if (pe > sizeof head - 24 - 240) return false;
  const uint8_t* coff = head + pe + 4;
  const uint16_t machine = u16(coff), nsections = u16(coff + 2), opt_size = u16(coff + 16);
  const uint8_t* opt = coff + 20;
  const bool arm64 = machine == 0xaa64;
  if ((machine != 0x8664 && !arm64) || u16(opt) != 0x20b) return false;
  const Records records = arm64         ? Records::arm64_xdata
                          : with_unwind ? Records::x64_unwind
                                        : Records::none;
  const uint32_t entry_size = arm64 ? 8 : 12;
  const uint32_t headers = u32(opt + 60);
  const uint32_t dir_rva = u32(opt + 112 + 3 * 8), dir_size = u32(opt + 112 + 3 * 8 + 4);
  const uint8_t* table = opt + opt_size;
  if (table + 40 * nsections > head + sizeof head) return false;
  // The headers map to themselves.
  std::vector<RawSection> sections{{0, headers, headers, 0}};
  for (unsigned i = 0; i < nsections; ++i) {
    const uint8_t* s = table + 40 * i;
    sections.push_back({u32(s + 12), u32(s + 8), u32(s + 16), u32(s + 20)});
  }
  auto section_of = [&](uint32_t rva) -> const RawSection* {
    for (const auto& s : sections) {
      if (rva >= s.va && rva - s.va < std::min(s.vsize ? s.vsize : s.raw_size, s.raw_size)) {
        return &s;
      }
    }
    return nullptr;
  };
  const RawSection* pdata = section_of(dir_rva);
  if (pdata == nullptr) return false;
  std::vector<uint8_t> bytes(dir_size);
  if (!fd.read(bytes.data(), bytes.size(), pdata->raw_offset + (dir_rva - pdata->va))) {
    return false;
  }
  walk.table_bytes = dir_size;
  walk.section_bytes = 0;
  walk.codes.clear();
  walk.entries.clear();
  walk.entries.reserve(dir_size / entry_size);
  std::map<const RawSection*, std::vector<uint8_t>> loaded;
  // The bytes of the section that `rva` lies in, read once; null outside every one.
  auto data_at = [&](uint32_t rva, size_t& at) -> const std::vector<uint8_t>* {
    const RawSection* s = section_of(rva);
    if (s == nullptr) return nullptr;
    auto& data = loaded[s];
    if (data.empty()) {
      data.resize(s->raw_size);
      if (!fd.read(data.data(), data.size(), s->raw_offset)) data.clear();
      walk.section_bytes += data.size();
    }
    at = rva - s->va;
    return &data;
  };
  // The codes of the record at `from`, kept once for the entries that point to it in a
  // row (as the parse keeps a record once): their place in walk.codes.
  uint32_t last_rva = 0, last_at = UINT32_MAX;
  auto keep_codes = [&](uint32_t rva, const std::vector<uint8_t>& data, size_t from,
                        size_t count) -> uint32_t {
    const size_t end = std::min(data.size(), from + count);
    const size_t kept = from < end ? end - from : 0;
    last_rva = rva;
    last_at = static_cast<uint32_t>(walk.codes.size());
    walk.codes.push_back(static_cast<uint8_t>(kept));
    walk.codes.push_back(static_cast<uint8_t>(kept >> 8));
    if (kept != 0) walk.codes.insert(walk.codes.end(), data.begin() + from, data.begin() + end);
    return last_at;
  };
  for (size_t at = 0; at + entry_size <= bytes.size(); at += entry_size) {
    Flat e{u32(&bytes[at]), u32(&bytes[at + 4]), arm64 ? 0 : u32(&bytes[at + 8]), UINT32_MAX};
    size_t info = 0;
    const uint32_t record = records == Records::x64_unwind ? e.unwind : e.word;
    if (records != Records::none && record == last_rva && last_at != UINT32_MAX) {
      e.codes_at = last_at;  // the record of the entry before
    } else if (records == Records::x64_unwind && e.unwind != 0 && (e.unwind & 1) == 0) {
      if (const auto* data = data_at(e.unwind, info); data && info + 4 <= data->size()) {
        e.codes_at = keep_codes(e.unwind, *data, info + 4, 2 * size_t{(*data)[info + 2]});
      }
    } else if (records == Records::arm64_xdata && (e.word & 3) == 0) {
      if (const auto* data = data_at(e.word, info); data && info + 4 <= data->size()) {
        uint32_t header = u32(&(*data)[info]);
        uint32_t scopes = header >> 22 & 0x1f, words = header >> 27;
        size_t from = info + 4;
        if (scopes == 0 && words == 0 && info + 8 <= data->size()) {
          const uint32_t second = u32(&(*data)[info + 4]);
          scopes = second & 0xffff;
          words = second >> 16 & 0xff;
          from += 4;
        }
        if ((header >> 21 & 1) != 0) scopes = 0;  // E: one epilog, no scopes
        e.codes_at = keep_codes(e.word, *data, from + 4 * size_t{scopes}, 4 * size_t{words});
      }
    }
    walk.entries.push_back(e);
  }
  return true;
}

// C source of `count` functions of several shapes (packed and unpacked ARM64 records,
// with epilog scopes and with an exception handler; x86-64 records with and without
// frames), for clang's Windows targets.
std::string many_functions(int count) {
  std::string code =
      "__attribute__((noinline)) void touch(int* p) { p[0]++; }\n"
      "__attribute__((noinline)) int step(int x) { int a[2]; touch(a); return a[0] + x; }\n"
      "int __C_specific_handler(void) { return 0; }\n"
      "int _fltused;  /* what the compiler expects of a C library that uses floating point */\n";
  std::string calls;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        code += "__attribute__((noinline)) int f" + n + "(int x) { return step(x) + " + n + "; }\n";
        break;
      case 1:
        code += "__attribute__((noinline)) int f" + n + "(int x) { int a[" +
                std::to_string(8 + i % 64) +
                "]; touch(a); if (x == 1) { touch(a); return a[1]; } if (x == 2) return " + n +
                "; for (int i = 0; i < x; i++) touch(a + i % 8); return a[x % 8]; }\n";
        break;
      case 2:
        code += "__attribute__((noinline)) double f" + n +
                "(int x) { double v[8]; touch((int*)v); return v[x & 7] * " + n +
                ".5 + step(x); }\n";
        break;
      default:
        code += "__attribute__((noinline)) int f" + n +
                "(int x) { int r = 0; __try { r = step(x); } __except(1) { r = -1; } return r + " +
                n + "; }\n";
    }
    calls += " + (int)f" + n + "(argc)";
  }
  return code + "int main(int argc, char** argv) { (void)argv; return 0" + calls + "; }\n";
}

struct Image {
  std::string label;
  std::string path;
};

std::vector<Image> default_images() {
  std::vector<Image> images;
  for (const char* dll : {"/usr/lib/gcc/x86_64-w64-mingw32/12-win32/adalib/libgnat-12.dll",
                          "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libstdc++-6.dll",
                          "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libgfortran-5.dll"}) {
    images.push_back({std::string("mingw ") + std::strrchr(dll, '/'), dll});
  }
  const std::string code = many_functions(4000);
  for (const char* arch : {"x86_64", "aarch64"}) {
    images.push_back({std::string("clang + lld-link ") + arch,
                      quor_pe_test::msvc_image(std::string("many-") + arch + ".exe", arch, code)});
  }
  constexpr uint32_t kEntries = uint32_t{1} << 20;
  for (const auto& table : quor_pe_test::shared_record_tables()) {
    images.push_back(
        {std::string("crafted ") + table.name, quor_pe_test::write_table(table, kEntries)});
  }
  const quor_pe_test::CraftedTable packed{"arm64_packed", quor_pe_test::packed_arm64_table, false};
  images.push_back({"crafted arm64_packed", quor_pe_test::write_table(packed, kEntries)});
  return images;
}

// The CPU time this thread has used, in milliseconds: unlike wall time, it does not
// count the time the thread waits while other processes of a loaded machine run.
double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The median CPU times of `a` and `b` in milliseconds, taken in turns so that both see
// the same state of the machine, each repeated within a turn so that a turn of `b`
// lasts about 2 ms.
std::pair<double, double> paired_median_ms(int rounds, const std::function<void()>& a,
                                           const std::function<void()>& b) {
  auto time = [](const std::function<void()>& call, int repeat) {
    const double start = thread_cpu_ms();
    for (int i = 0; i < repeat; ++i) call();
    return (thread_cpu_ms() - start) / repeat;
  };
  const double once = time(b, 3);
  const int repeat = once > 0 ? std::max(1, static_cast<int>(2.0 / once)) : 1;
  std::vector<double> as, bs;
  for (int r = 0; r < std::max(rounds, 1); ++r) {
    bs.push_back(time(b, repeat));
    as.push_back(time(a, repeat));
  }
  std::sort(as.begin(), as.end());
  std::sort(bs.begin(), bs.end());
  return {as[as.size() / 2], bs[bs.size() / 2]};
}

void measure(const Image& image, bool with_unwind, const bench::Options& options) {
  QUOR::PE::ParserConfig config = QUOR::PE::ParserConfig::all();
  config.parse_x64_unwind_info = with_unwind;
  Walk walk;
  if (!plain_walk(image.path, with_unwind, walk)) return;
  size_t entries = 0;
  const auto [parse_ms, walk_ms] = paired_median_ms(
      options.rounds,
      [&] {
        auto binary = QUOR::PE::Parser::parse(image.path, config);
        entries = binary ? binary->exceptions().size() : 0;
      },
      [&] {
        Walk fresh;  // each walk makes its array anew, as each parse makes its entries
        plain_walk(image.path, with_unwind, fresh);
      });
  std::unique_ptr<QUOR::PE::Binary> kept;
  const long long parse_rss =
      bench::peak_rss_added([&] { kept = QUOR::PE::Parser::parse(image.path, config); });
  Walk kept_walk;
  const long long walk_rss =
      bench::peak_rss_added([&] { plain_walk(image.path, with_unwind, kept_walk); });
  const long long bound =
      static_cast<long long>(walk.table_bytes + walk.section_bytes + 32 * entries + (1 << 20));
  std::printf(
      "  %s: %zu entries; parse %.3f ms, plain walk %.3f ms, ratio %.2f; peak RSS added: parse "
      "%.2f MiB, plain walk %.2f MiB, bound %.2f MiB\n",
      with_unwind ? "unwind" : "bridge", entries, parse_ms, walk_ms,
      walk_ms > 0 ? parse_ms / walk_ms : 0.0, bench::mib(parse_rss), bench::mib(walk_rss),
      bench::mib(bound));
}

/// The parse the bridge makes: no x86-64 UNWIND_INFO records, as no Java method reads one.
QUOR::PE::ParserConfig bridge_config() {
  QUOR::PE::ParserConfig config = QUOR::PE::ParserConfig::all();
  config.parse_x64_unwind_info = false;
  return config;
}

/// The table a fresh process parses first (bench::warmed_up_cost); small, so that the
/// entries it frees leave the next table to fresh pages.
constexpr uint32_t kWarmUpCount = 1000;

/// In a process of its own (bench::median_fresh_cost).
bench::Cost measure_fresh(const std::vector<std::string>& args) {
  return bench::warmed_up_cost(
      args,
      [](const std::string& path) { auto binary = QUOR::PE::Parser::parse(path, bridge_config()); },
      [](const std::string& path) {
        Walk walk;
        plain_walk(path, false, walk);
      });
}

/// CPU time (the kernel's included) and peak memory per entry of the bridge's parse
/// and of the walk for crafted tables of 100k, 1M and 4M entries, each beside the
/// 100k table's: each table parsed once in a fresh process (the median of `rounds`
/// processes, with their page faults), then all in one process in both memory regimes
/// (bench::in_child).
void scale_rows(int rounds) {
  const quor_pe_test::CraftedTable packed{"arm64_packed", quor_pe_test::packed_arm64_table, false};
  std::vector<quor_pe_test::CraftedTable> kinds = {packed};
  for (const auto& table : quor_pe_test::shared_record_tables()) {
    if (std::string(table.name) == "x64_shared_unwind_info") kinds.push_back(table);
  }
  constexpr uint32_t kCounts[] = {100000, 1000000, 4000000};
  std::vector<std::vector<std::string>> paths_of_kind;
  std::vector<std::string> warm_ups;
  for (const auto& kind : kinds) {
    paths_of_kind.emplace_back();
    for (const uint32_t count : kCounts) {
      paths_of_kind.back().push_back(quor_pe_test::write_table(kind, count));
    }
    warm_ups.push_back(quor_pe_test::write_table(kind, kWarmUpCount));
  }

  std::printf(
      "scale, each table parsed once in a fresh process, as a program that opens one image does "
      "(after a warm-up parse of a %u-entry table; the median of %d processes; per entry, and "
      "the ratio to the 100k table's):\n",
      kWarmUpCount, rounds);
  for (size_t k = 0; k < kinds.size(); ++k) {
    std::vector<bench::FreshSize> sizes;
    for (size_t i = 0; i < std::size(kCounts); ++i)
      sizes.push_back({kCounts[i], paths_of_kind[k][i]});
    bench::print_fresh_rows(std::string(kinds[k].name) + " ", "entries", sizes, warm_ups[k],
                            rounds);
  }

  for (const bool keep_memory : {false, true}) {
    std::printf("scale, %s (crafted tables; per entry, and the ratio to the 100k table's):\n",
                keep_memory ? "freed memory kept for reuse: the work alone"
                            : "glibc's allocator as it is: a table over 32 MiB on fresh pages");
    for (size_t k = 0; k < kinds.size(); ++k) {
      const std::vector<std::string>& paths = paths_of_kind[k];
      bench::in_child(keep_memory, [&] {
        const QUOR::PE::ParserConfig config = bridge_config();
        double base_parse = 0, base_walk = 0, base_bytes = 0;
        for (size_t i = 0; i < paths.size(); ++i) {
          const double n = kCounts[i];
          size_t entries = 0;
          const double parse_ns =
              bench::median_cpu_ms(rounds,
                                   [&] {
                                     auto binary = QUOR::PE::Parser::parse(paths[i], config);
                                     entries = binary ? binary->exceptions().size() : 0;
                                   }) *
              1e6 / n;
          const double walk_ns = bench::median_cpu_ms(rounds,
                                                      [&] {
                                                        Walk fresh;
                                                        plain_walk(paths[i], false, fresh);
                                                      }) *
                                 1e6 / n;
          std::unique_ptr<QUOR::PE::Binary> kept;
          const double bytes = static_cast<double>(bench::peak_rss_added(
                                   [&] { kept = QUOR::PE::Parser::parse(paths[i], config); })) /
                               n;
          if (i == 0) {
            base_parse = parse_ns;
            base_walk = walk_ns;
            base_bytes = bytes;
          }
          std::printf(
              "  %s %8u entries (parsed %zu): parse %.2f ns = %.2fx, walk %.2f ns = %.2fx "
              "(parse %.2fx the walk); parse's peak RSS %.1f B = %.2fx\n",
              kinds[k].name, kCounts[i], entries, parse_ns, parse_ns / base_parse, walk_ns,
              walk_ns / base_walk, parse_ns / walk_ns, bytes, bytes / base_bytes);
        }
      });
    }
  }
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (const std::string& path : paths_of_kind[k]) std::remove(path.c_str());
    std::remove(warm_ups[k].c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == bench::kFreshProcess) {
    return bench::fresh_process_main(argc, argv, measure_fresh);
  }
  const auto options = bench::parse_options(argc, argv);
  // Before the allocator is set for the rows below: the scale rows show both ways.
  if (options.files.empty()) scale_rows(options.rounds);
  // Both sides take their memory from the heap and keep it between rounds, so that the
  // times compare the work each does rather than how often the kernel zeroes fresh
  // pages for blocks that glibc maps and unmaps on every round (what each side holds
  // is measured apart, as its peak resident memory).
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  std::vector<Image> images;
  for (const auto& path : options.files) images.push_back({path, path});
  if (images.empty()) images = default_images();
  for (const auto& image : images) {
    Walk walk;
    if (image.path.empty() || !plain_walk(image.path, false, walk)) {
      std::fprintf(stderr, "%s: not a readable x86-64 or ARM64 PE32+ image\n", image.label.c_str());
      continue;
    }
    std::printf("%s: %zu exception entries in %.2f MiB\n", image.label.c_str(), walk.entries.size(),
                bench::mib(static_cast<long long>(walk.table_bytes)));
    measure(image, false, options);
    if (!walk.entries.empty() && walk.entries[0].unwind != 0) measure(image, true, options);
  }
  return 0;
}
