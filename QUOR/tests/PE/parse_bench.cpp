// PE exception-table parse speed and memory beside their floor:
// bin/quor_pe_bench [FILE...] [-n ROUNDS]. For each image it prints, in one run, the
// median time of QUOR's parse and that of a plain walk (pread of the headers and of
// the exception directory, decoded into a flat array), their ratio and the peak
// resident memory each adds; once for the directory alone (the parse told to skip
// the unwind records) and once with the x86-64 UNWIND_INFO records (the walk reads
// the sections they lie in and decodes their heads and codes). Without files: the
// largest x86-64 images of the machine's mingw-w64 runtime. Not part of the test run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "QUOR/PE.hpp"
#include "common/bench.hpp"

namespace {

namespace bench = quor_test::bench;

struct Flat {
  uint32_t begin, end, unwind;
  uint16_t codes;  // UNWIND_INFO code slots; 0 when not read
};

struct Walk {
  std::vector<Flat> entries;
  std::vector<uint8_t> codes;  // the unwind codes of every entry, back to back
  uint64_t table_bytes = 0;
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

struct RawSection {
  uint32_t va, vsize, raw_size, raw_offset;
};

// The floor: what any reader of an x86-64 image's exception table must do.
bool plain_walk(const std::string& path, bool with_unwind, Walk& walk) {
  Fd fd(path);
  if (!fd.ok()) return false;
  uint8_t head[4096];
  if (!fd.read(head, sizeof head, 0)) return false;
  const uint32_t pe = u32(head + 0x3c);
  if (pe > sizeof head - 24 - 240) return false;
  const uint8_t* coff = head + pe + 4;
  const uint16_t machine = static_cast<uint16_t>(coff[0] | coff[1] << 8);
  const uint16_t nsections = static_cast<uint16_t>(coff[2] | coff[3] << 8);
  const uint16_t opt_size = static_cast<uint16_t>(coff[16] | coff[17] << 8);
  const uint8_t* opt = coff + 20;
  if (machine != 0x8664 || (opt[0] | opt[1] << 8) != 0x20b) return false;
  const uint32_t dir_rva = u32(opt + 112 + 3 * 8), dir_size = u32(opt + 112 + 3 * 8 + 4);
  const uint8_t* table = opt + opt_size;
  if (table + 40 * nsections > head + sizeof head) return false;
  std::vector<RawSection> sections;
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
  walk.entries.clear();
  walk.codes.clear();
  walk.entries.reserve(dir_size / 12);
  std::map<const RawSection*, std::vector<uint8_t>> loaded;
  for (size_t at = 0; at + 12 <= bytes.size(); at += 12) {
    Flat e{u32(&bytes[at]), u32(&bytes[at + 4]), u32(&bytes[at + 8]), 0};
    if (with_unwind && e.unwind != 0 && (e.unwind & 1) == 0) {
      if (const RawSection* s = section_of(e.unwind)) {
        auto& data = loaded[s];
        if (data.empty()) {
          data.resize(s->raw_size);
          if (!fd.read(data.data(), data.size(), s->raw_offset)) return false;
        }
        const size_t info = e.unwind - s->va;
        if (info + 4 <= data.size()) {
          e.codes = data[info + 2];
          const size_t end = std::min(data.size(), info + 4 + 2 * size_t{e.codes});
          walk.codes.insert(walk.codes.end(), data.begin() + info + 4, data.begin() + end);
        }
      }
    }
    walk.entries.push_back(e);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = bench::parse_options(argc, argv);
  if (options.files.empty()) {
    options.files = {"/usr/lib/gcc/x86_64-w64-mingw32/12-win32/adalib/libgnat-12.dll",
                     "/usr/lib/gcc/x86_64-w64-mingw32/12-win32/libstdc++-6.dll"};
  }
  QUOR::PE::ParserConfig directory_only;
  directory_only.parse_x64_unwind_info = false;
  for (const auto& path : options.files) {
    Walk walk;
    if (!plain_walk(path, false, walk)) {
      std::fprintf(stderr, "%s: not a readable x86-64 PE32+ image\n", path.c_str());
      continue;
    }
    std::printf("%s: %zu exception entries in %.2f MiB\n", path.c_str(), walk.entries.size(),
                bench::mib(static_cast<long long>(walk.table_bytes)));
    for (bool with_unwind : {false, true}) {
      const QUOR::PE::ParserConfig config =
          with_unwind ? QUOR::PE::ParserConfig::all() : directory_only;
      size_t entries = 0;
      const double parse_ms = bench::median_ms(options.rounds, [&] {
        auto binary = QUOR::PE::Parser::parse(path, config);
        entries = binary ? binary->exceptions().size() : 0;
      });
      const double walk_ms =
          bench::median_ms(options.rounds, [&] { plain_walk(path, with_unwind, walk); });
      std::unique_ptr<QUOR::PE::Binary> kept;
      const long long parse_rss =
          bench::peak_rss_added([&] { kept = QUOR::PE::Parser::parse(path, config); });
      Walk kept_walk;
      const long long walk_rss =
          bench::peak_rss_added([&] { plain_walk(path, with_unwind, kept_walk); });
      std::printf(
          "  %s: %zu entries; parse %.3f ms, plain walk %.3f ms, ratio %.2f; peak RSS added: "
          "parse %.2f MiB, plain walk %.2f MiB\n",
          with_unwind ? "with unwind info" : "directory only ", entries, parse_ms, walk_ms,
          walk_ms > 0 ? parse_ms / walk_ms : 0.0, bench::mib(parse_rss), bench::mib(walk_rss));
    }
  }
  return 0;
}
