#include "sink/kept_errors.hpp"

namespace quor_jni::logging {
namespace {

// spdlog's err and critical.
constexpr int kErrorLevel = 4;
constexpr int kCriticalLevel = 5;

// A pointer alone: the portable Linux bridge runs on a glibc that cannot run the
// destructors of thread_local objects of a library loaded with dlopen.
constinit thread_local KeptErrors* current = nullptr;

}  // namespace

KeptErrors::KeptErrors() : outer_(current) { current = this; }

KeptErrors::~KeptErrors() { current = outer_; }

std::string KeptErrors::text() const {
  std::string out;
  for (const std::string& record : records_) {
    if (!out.empty()) out += '\n';
    out += record;
  }
  return out;
}

bool KeptErrors::keep(int level, std::string_view text) {
  if (current == nullptr || level < kErrorLevel || level > kCriticalLevel) return false;
  try {
    current->records_.emplace_back(text);
  } catch (...) {
    return false;  // no memory to keep it: it is logged instead
  }
  return true;
}

}  // namespace quor_jni::logging
