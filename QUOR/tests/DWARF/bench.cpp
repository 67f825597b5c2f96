// Times building and writing many functions, and reports the memory it took:
//   quor_dwarf_bench [functions=100000] [output=/tmp/quor-bench.dwarf]
// Not a test: run it by hand and read the numbers.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DWARF/fake_binary.hpp"
#include "QUOR/DWARF.hpp"

namespace {

long max_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace QUOR::dwarf;
  const long count = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::string path = argc > 2 ? argv[2] : "/tmp/quor-bench.dwarf";
  const long rss_before = max_rss_kib();

  auto start = std::chrono::steady_clock::now();
  auto binary = quor_test::x86_64_binary();
  auto editor = Editor::from_binary(binary);
  auto unit = editor->create_compilation_unit();
  auto int_type = unit->create_base_type("int", 4, editor::BaseType::ENCODING::SIGNED);
  auto int_ptr = int_type->pointer_to();
  for (long i = 0; i < count; ++i) {
    std::string name = "function_" + std::to_string(i);
    uint64_t low = 0x100000 + static_cast<uint64_t>(i) * 0x40;
    auto function = unit->create_function(name);
    function->set_low_high(low, low + 0x30).set_external().set_return_type(*int_type);
    function->add_parameter("a", *int_type);
    function->add_parameter("b", *int_ptr);
    function->add_parameter("c", *int_type);
    function->create_stack_variable("x")->set_stack_offset(-8).set_type(*int_type);
    function->create_stack_variable("y")->set_stack_offset(-16).set_type(*int_ptr);
  }
  double built = seconds_since(start);
  long rss_built = max_rss_kib();

  start = std::chrono::steady_clock::now();
  editor->write(path);
  double written = seconds_since(start);

  std::printf("%ld functions: built in %.3f s, written in %.3f s\n", count, built, written);
  std::printf("peak RSS: %ld KiB before, %ld KiB after building, %ld KiB after writing\n",
              rss_before, rss_built, max_rss_kib());
  return 0;
}
