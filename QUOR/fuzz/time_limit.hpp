#pragma once
// Every fuzz target runs its input through run_timed(). With the environment variable
// QUOR_FUZZ_TIME_LIMIT_MS set (scripts/fuzz sets 100), an input that takes longer is a
// finding: its time goes to stderr and the process aborts, so libFuzzer writes the
// input out as a crash artifact (libFuzzer's own -timeout counts whole seconds).
// The time is the thread's CPU time, and a slow run is repeated twice, the fastest
// counting: neither a loaded machine nor a sanitizer's occasional slow allocation
// (its quarantine being recycled) makes a finding.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quor_fuzz {

inline double cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <class Body>
int run_timed(const Body& body) {
  static const double limit = [] {
    const char* text = std::getenv("QUOR_FUZZ_TIME_LIMIT_MS");
    return text ? std::atof(text) : 0.0;
  }();
  auto timed = [&body] {
    const double start = cpu_ms();
    body();
    return cpu_ms() - start;
  };
  double fastest = timed();
  for (int again = 0; limit > 0 && fastest > limit && again < 2; ++again) {
    fastest = std::min(fastest, timed());
  }
  if (limit > 0 && fastest > limit) {
    std::fprintf(stderr, "==quor-fuzz== slow input: %.1f ms of CPU time (limit %.0f ms)\n", fastest,
                 limit);
    std::abort();
  }
  return 0;
}

}  // namespace quor_fuzz
