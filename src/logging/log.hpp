#pragma once
// The bridge's own messages: the bottom layer, which calls no Java. They go through
// QUOR's named logger "ghidra-quor", whose sink (sink/) hands them to Java; the level
// is fixed once at load, and a message below it is not even formatted.
#include <fmt/format.h>

#include <atomic>
#include <iterator>
#include <string>
#include <utility>

#include "QUOR/logging.hpp"

namespace quor_jni::logging {

inline constexpr const char kLoggerName[] = "ghidra-quor";

namespace detail {
inline std::atomic<uint32_t> level{QUOR::logging::INFO};
}

/// Whether a message of `level` would be forwarded.
inline bool enabled(QUOR::logging::LEVEL level) {
  return level >= detail::level.load(std::memory_order_relaxed);
}

/// Sets the level of the logger "ghidra-quor", here and in QUOR.
void set_level(QUOR::logging::LEVEL level);

template <class... Args>
void log(QUOR::logging::LEVEL level, fmt::format_string<Args...> format, Args&&... args) {
  if (!enabled(level)) return;
  fmt::basic_memory_buffer<char, 500> text;
  fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
  QUOR::logging::named::log(kLoggerName, level, std::string(text.data(), text.size()));
}

template <class... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  log(QUOR::logging::DEBUG, format, std::forward<Args>(args)...);
}
template <class... Args>
void info(fmt::format_string<Args...> format, Args&&... args) {
  log(QUOR::logging::INFO, format, std::forward<Args>(args)...);
}
template <class... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  log(QUOR::logging::WARN, format, std::forward<Args>(args)...);
}
template <class... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  log(QUOR::logging::ERR, format, std::forward<Args>(args)...);
}

}  // namespace quor_jni::logging
