// Times Editor::write on many functions (each with 3 parameters and 2 stack
// variables) beside the disk's floor for the same bytes, measured in the same run
// and folder: 1 MiB positioned writes to a new file and one fsync. Reports both,
// their ratio, and the memory the write takes beside the memory of the built model
// (each write and each floor makes a new file):
//   quor_dwarf_bench [functions...]        (default: 100000 1000000)
// Each count runs in a child process of its own, so that each peak is its own; the
// write and the floor take turns, 3 times each. The first write of the process is
// reported apart from the later ones, which reuse the memory it freed.
// The files go to a new folder under $TMPDIR (or /tmp), removed at the end.
// Not a test: run it by hand and read the numbers.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Takes the bytes and keeps none: the encoder's own speed, without a disk.
class DiscardingOutput final : public detail::Output {
 public:
  bool write_at(uint64_t, const uint8_t*, size_t) override { return true; }
};

/// Seconds to write `size` bytes to a new file at `path` in 1 MiB pwrites and fsync
/// it: what the disk takes for the bytes of a debug file, whatever makes them.
double disk_floor(uint64_t size, const std::string& path) {
  static const std::vector<uint8_t> block(size_t{1} << 20, 0x5a);
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::perror("disk floor");
    std::exit(1);
  }
  for (uint64_t at = 0; at < size; at += block.size()) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - at));
    if (::pwrite(fd, block.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) {
      std::perror("disk floor");
      std::exit(1);
    }
  }
  ::fsync(fd);
  ::close(fd);
  const double seconds = seconds_since(start);
  ::unlink(path.c_str());
  return seconds;
}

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

  // The first write of the process apart: it alone gets its buffers from fresh pages
  // (those of later writes are the ones the first freed), and a program that writes
  // once sees only it.
  std::vector<double> write_s, write_cpu_s, floor_s, faults;
  for (int round = 0; round < 3; ++round) {
    // Each write makes a new file, as the floor does: freeing the file it would
    // replace is the file system's work, not the write's.
    std::filesystem::remove(path);
    const double cpu_before = cpu_seconds();
    const long faults_before = minor_faults();
    start = std::chrono::steady_clock::now();
    if (!editor->write(path)) {
      std::printf("%ld functions: the write failed\n", count);
      return;
    }
    write_s.push_back(seconds_since(start));
    write_cpu_s.push_back(cpu_seconds() - cpu_before);
    faults.push_back(static_cast<double>(minor_faults() - faults_before));
    floor_s.push_back(disk_floor(std::filesystem::file_size(path), path + ".floor"));
  }
  const double peak = peak_mib() - base;
  const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

  DiscardingOutput nowhere;
  start = std::chrono::steady_clock::now();
  detail::write_debug_file(*detail::Access::model(*unit), nowhere);
  const double encode_s = seconds_since(start);

  const double first_mbs = mb / write_s[0], first_floor_mbs = mb / floor_s[0];
  std::printf(
      "%8ld functions, %.1f MB, built in %.3f s: first write of the process %.0f MB/s, disk "
      "floor %.0f MB/s: %.2fx the floor (CPU %.3f s, %.0f page faults)\n",
      count, mb, built_s, first_mbs, first_floor_mbs, first_mbs / first_floor_mbs, write_cpu_s[0],
      faults[0]);
  for (size_t i = 1; i < write_s.size(); ++i) {
    std::printf(
        "          later write %zu: %.0f MB/s, disk floor %.0f MB/s: %.2fx the floor (CPU %.3f s, "
        "%.0f page faults)\n",
        i + 1, mb / write_s[i], mb / floor_s[i], floor_s[i] / write_s[i], write_cpu_s[i],
        faults[i]);
  }
  std::printf("          encoding alone %.0f MB/s\n", mb / encode_s);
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
