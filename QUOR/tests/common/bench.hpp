#pragma once
// What the parser benchmarks share: the median time of a call over several rounds,
// and the peak resident memory a call adds, measured in a child process so that
// memory freed by earlier calls cannot hide it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quor_test::bench {

/// The median wall time of `call`, in milliseconds, over `rounds` runs.
double median_ms(int rounds, const std::function<void()>& call);

/// The median CPU time of the calling thread in `call`, in milliseconds, over
/// `rounds` runs: what the call costs, the kernel's work for it included, without the
/// time it waits while other processes of a loaded machine run.
double median_cpu_ms(int rounds, const std::function<void()>& call);

/// How far `call` raises the peak resident set of a fresh child process, in bytes;
/// -1 when it cannot be measured. The child keeps what `call` returns until it has
/// measured, so a result that is freed at once still counts.
long long peak_rss_added(const std::function<void()>& call);

/// Runs `call` in a child process, where glibc keeps freed memory for reuse when
/// `keep_memory` (no block mapped on its own, none given back: every round after the
/// first writes to pages already faulted in), and gives large blocks back to the
/// system at once, as it does by default, otherwise (each round of a table of more
/// than 32 MiB then writes to fresh pages that the kernel zeroes). Waits for it.
void in_child(bool keep_memory, const std::function<void()>& call);

/// What one call cost the thread that made it: its CPU time (the kernel's work for it,
/// page faults and zeroing included) and its minor page faults.
struct Cost {
  double cpu_ms = 0;
  long faults = 0;
};

/// The cost of one `call` on the calling thread.
Cost cost_of(const std::function<void()>& call);

/// The first argument of a benchmark run again by median_fresh_cost().
constexpr const char* kFreshProcess = "--fresh-process";

/// The median cost of a measurement made in a process of its own, `rounds` times: the
/// benchmark runs again as `PROGRAM --fresh-process ARGS...` (exec, not only fork, so
/// that the allocator starts as it does in any program, not in the state the
/// benchmark's earlier rows left it in), and its main() hands those to
/// fresh_process_main(). A program that parses one file once sees only such a parse.
/// Cost{-1, -1} when no child reported.
Cost median_fresh_cost(int rounds, const std::vector<std::string>& args);

/// The measurement of such a process when ARGS are `parse` or `walk`, the warm-up file
/// and the measured one: `parse` (or `walk`) of the first, so that loading code, the
/// loggers and other first uses are out of the figure, then the cost of one of the
/// second, the release of what it made included.
Cost warmed_up_cost(const std::vector<std::string>& args,
                    const std::function<void(const std::string&)>& parse,
                    const std::function<void(const std::string&)>& walk);

/// One size of a scale row measured in fresh processes: `count` entries in `path`.
struct FreshSize {
  uint64_t count;
  std::string path;
};

/// Prints one line per size, smallest first: the median over `rounds` fresh processes
/// (median_fresh_cost, warmed up on `warm_up`) of the parse's and the walk's CPU time
/// and page faults, per entry beside the first size's. `label` leads each line and
/// `entries` names what is counted ("relocations").
void print_fresh_rows(const std::string& label, const char* entries,
                      const std::vector<FreshSize>& sizes, const std::string& warm_up, int rounds);

/// The main() of a child of median_fresh_cost(): reports `measure(ARGS...)` to its
/// parent; returns the exit status.
int fresh_process_main(int argc, char** argv,
                       const std::function<Cost(const std::vector<std::string>&)>& measure);

/// Files and options of a benchmark command line: FILE... [-n ROUNDS].
struct Options {
  std::vector<std::string> files;
  int rounds = 20;
};
Options parse_options(int argc, char** argv);

/// `bytes` in MiB, for printing.
double mib(long long bytes);

}  // namespace quor_test::bench
