#pragma once
// The bridge's own messages: the bottom layer, which calls no Java. They go through
// QUOR's named logger "ghidra-quor", whose sink (sink/) hands them to Java; the level
// is fixed once at load, and a message below it is not even formatted.
#include <fmt/core.h>

#include <atomic>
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
  // Through fmt/core.h alone: the formatter is compiled once, in fmt's library, and a
  // caller instantiates only the packing of its arguments.
  QUOR::logging::named::log(kLoggerName, level,
                            fmt::vformat(format, fmt::make_format_args(args...)));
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
