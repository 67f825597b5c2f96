#include "common/bench.hpp"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace quor_test::bench {
namespace {

// A field of /proc/self/status in kB, as bytes; -1 when absent.
long long status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atoll(line.c_str() + field.size() + 1) * 1024;
  }
  return -1;
}

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

long thread_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

/// Runs this program as `PROGRAM --fresh-process ARGS...` and reads the cost its
/// child reports on its standard output; Cost{-1, -1} when it reports none.
Cost fresh_cost(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"quor-bench-child", kFreshProcess};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return {-1, -1};
  }
  if (child == 0) {
    close(fds[0]);
    if (dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
    close(fds[1]);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  Cost cost{-1, -1};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(report.c_str(), "%lf %ld", &cost.cpu_ms, &cost.faults) != 2) {
    return {-1, -1};
  }
  return cost;
}

}  // namespace

Cost cost_of(const std::function<void()>& call) {
  const long faults = thread_faults();
  const double start = thread_cpu_ms();
  call();
  const double cpu_ms = thread_cpu_ms() - start;
  return {cpu_ms, thread_faults() - faults};
}

Cost warmed_up_cost(const std::vector<std::string>& args,
                    const std::function<void(const std::string&)>& parse,
                    const std::function<void(const std::string&)>& walk) {
  if (args.size() != 3) return {-1, -1};
  const auto& once = args[0] == "parse" ? parse : walk;
  once(args[1]);
  return cost_of([&] { once(args[2]); });
}

void print_fresh_rows(const std::string& label, const char* entries,
                      const std::vector<FreshSize>& sizes, const std::string& warm_up, int rounds) {
  double base_parse = 0, base_walk = 0;
  for (const FreshSize& size : sizes) {
    const Cost parse = median_fresh_cost(rounds, {"parse", warm_up, size.path});
    const Cost walk = median_fresh_cost(rounds, {"walk", warm_up, size.path});
    if (parse.cpu_ms < 0 || walk.cpu_ms < 0) {
      std::printf("  %s: no child process reported\n", size.path.c_str());
      return;
    }
    const double n = static_cast<double>(size.count);
    const double parse_ns = parse.cpu_ms * 1e6 / n, walk_ns = walk.cpu_ms * 1e6 / n;
    if (base_parse == 0) {
      base_parse = parse_ns;
      base_walk = walk_ns;
    }
    std::printf(
        "  %s%8llu %s: parse %.2f ns = %.2fx (%ld page faults), walk %.2f ns = %.2fx (%ld page "
        "faults) (parse %.2fx the walk)\n",
        label.c_str(), static_cast<unsigned long long>(size.count), entries, parse_ns,
        parse_ns / base_parse, parse.faults, walk_ns, walk_ns / base_walk, walk.faults,
        parse_ns / walk_ns);
  }
}

Cost median_fresh_cost(int rounds, const std::vector<std::string>& args) {
  std::vector<double> times;
  std::vector<long> faults;
  for (int r = 0; r < std::max(rounds, 1); ++r) {
    const Cost cost = fresh_cost(args);
    if (cost.cpu_ms < 0) continue;
    times.push_back(cost.cpu_ms);
    faults.push_back(cost.faults);
  }
  if (times.empty()) return {-1, -1};
  std::sort(times.begin(), times.end());
  std::sort(faults.begin(), faults.end());
  return {times[times.size() / 2], faults[faults.size() / 2]};
}

int fresh_process_main(int argc, char** argv,
                       const std::function<Cost(const std::vector<std::string>&)>& measure) {
  const std::vector<std::string> args(argv + 2, argv + argc);
  const Cost cost = measure(args);
  if (cost.cpu_ms < 0) return 1;
  std::printf("%.6f %ld\n", cost.cpu_ms, cost.faults);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

double median_ms(int rounds, const std::function<void()>& call) {
  std::vector<double> times;
  for (int r = 0; r < std::max(rounds, 1); ++r) {
    const auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double median_cpu_ms(int rounds, const std::function<void()>& call) {
  std::vector<double> times;
  for (int r = 0; r < std::max(rounds, 1); ++r) times.push_back(cost_of(call).cpu_ms);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

long long peak_rss_added(const std::function<void()>& call) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(fds[0]);
    // Memory that earlier calls freed goes back to the system first, so that the call
    // cannot reuse resident pages unseen; then writing 5 to clear_refs resets the peak
    // (VmHWM) to the current resident set.
    malloc_trim(0);
    long long added = -1;
    if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", clear);
      std::fclose(clear);
      const long long before = status_bytes("VmRSS");
      call();
      const long long peak = status_bytes("VmHWM");
      if (before >= 0 && peak >= 0) added = peak - before;
    }
    ssize_t ignored = write(fds[1], &added, sizeof added);
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  long long added = -1;
  if (read(fds[0], &added, sizeof added) != static_cast<ssize_t>(sizeof added)) added = -1;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return added;
}

void in_child(bool keep_memory, const std::function<void()>& call) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return;
  if (child == 0) {
    if (keep_memory) {
      mallopt(M_MMAP_MAX, 0);
      mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    call();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      options.rounds = std::atoi(argv[++i]);
    } else {
      options.files.push_back(arg);
    }
  }
  return options;
}

double mib(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace quor_test::bench
