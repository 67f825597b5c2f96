// Parse speed on large files: bin/quor_elf_bench [FILE...] [-n ROUNDS]. Prints the
// mean time per parse and the relocation count; not part of the test run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "QUOR/ELF.hpp"
#include "common/file.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> files;
  int rounds = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) files = {"/usr/lib/jvm/java-17-openjdk-amd64/lib/server/libjvm.so", "/bin/ls"};
  for (const auto& path : files) {
    const auto bytes = QUOR::detail::read_file(path);
    if (!bytes) {
      std::fprintf(stderr, "%s: cannot read\n", path.c_str());
      continue;
    }
    size_t relocations = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
      auto binary = QUOR::ELF::Parser::parse(*bytes);
      relocations = binary ? binary->relocations().size() : 0;
    }
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    std::printf("%s: %zu bytes, %zu relocations, %.2f ms per parse\n", path.c_str(), bytes->size(),
                relocations, spent.count() / rounds);
  }
  return 0;
}
