#pragma once
// A fuzz target holds a TimeLimit for the whole of one input. With the environment
// variable QUOR_FUZZ_TIME_LIMIT_MS set (scripts/fuzz sets 100), an input that takes
// longer is a finding: its time goes to stderr and the process aborts, so libFuzzer
// writes the input out as a crash artifact. libFuzzer's own -timeout counts whole
// seconds. The time is the thread's CPU time, so a loaded machine makes no finding.
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace quor_fuzz {

class TimeLimit {
 public:
  TimeLimit() : start_(cpu_ms()) {}
  ~TimeLimit() {
    static const long limit = [] {
      const char* text = std::getenv("QUOR_FUZZ_TIME_LIMIT_MS");
      return text ? std::atol(text) : 0L;
    }();
    const double spent = cpu_ms() - start_;
    if (limit > 0 && spent > static_cast<double>(limit)) {
      std::fprintf(stderr, "==quor-fuzz== slow input: %.1f ms of CPU time (limit %ld ms)\n", spent,
                   limit);
      std::abort();
    }
  }
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

 private:
  static double cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }
  double start_;
};

}  // namespace quor_fuzz
