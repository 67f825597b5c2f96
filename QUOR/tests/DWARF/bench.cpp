// Times Editor::write on many functions (each with 3 parameters and 2 stack
// variables) and reports the memory it takes beside the memory of the built model:
//   quor_dwarf_bench [functions...]        (default: 100000 1000000)
// Each count runs in a child process of its own, so that each peak is its own.
// The files go to a new folder under $TMPDIR (or /tmp), removed at the end.
// Not a test: run it by hand and read the numbers.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DWARF/access.hpp"
#include "DWARF/encoder.hpp"
#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"

namespace {

using namespace QUOR::dwarf;

/// The resident memory now, from /proc/self/statm.
double rss_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1048576.0;
}

/// The highest resident memory so far.
double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Takes the bytes and keeps none: the encoder's own speed, without a disk.
class DiscardingOutput final : public detail::Output {
 public:
  bool write_at(uint64_t, const uint8_t*, size_t) override { return true; }
};

void run(long count, const std::string& path) {
  const double base = rss_mib();
  auto start = std::chrono::steady_clock::now();
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  auto int_type = unit->create_base_type("int", 4, editor::BaseType::ENCODING::SIGNED);
  auto int_ptr = int_type->pointer_to();
  for (long i = 0; i < count; ++i) {
    uint64_t low = 0x100000 + static_cast<uint64_t>(i) * 0x40;
    auto function = unit->create_function("function_" + std::to_string(i));
    function->set_low_high(low, low + 0x30).set_external().set_return_type(*int_type);
    function->add_parameter("a", *int_type);
    function->add_parameter("b", *int_ptr);
    function->add_parameter("c", *int_type);
    function->create_stack_variable("x")->set_stack_offset(-8).set_type(*int_type);
    function->create_stack_variable("y")->set_stack_offset(-16).set_type(*int_ptr);
  }
  const double built_s = seconds_since(start);
  const double model = rss_mib() - base;

  const double cpu_before = cpu_seconds();
  start = std::chrono::steady_clock::now();
  const bool written = editor->write(path);
  const double write_s = seconds_since(start);
  const double write_cpu_s = cpu_seconds() - cpu_before;
  const double peak = peak_mib() - base;
  if (!written) {
    std::printf("%ld functions: the write failed\n", count);
    return;
  }
  const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

  DiscardingOutput nowhere;
  start = std::chrono::steady_clock::now();
  detail::write_debug_file(*detail::Access::model(*unit), nowhere);
  const double encode_s = seconds_since(start);

  std::printf(
      "%8ld functions, %.1f MB: write %.3f s = %.0f MB/s (CPU %.3f s; encoding alone %.0f "
      "MB/s); built in %.3f s\n",
      count, mb, write_s, mb / write_s, write_cpu_s, mb / encode_s, built_s);
  std::printf("          memory: model %.1f MiB, peak during write %.1f MiB = %.2fx the model\n",
              model, peak, peak / model);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atol(argv[i]));
  if (counts.empty()) counts = {100000, 1000000};

  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quor-dwarf-bench-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  for (long count : counts) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
      run(count, folder + "/out.dwarf");
      std::fflush(stdout);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
