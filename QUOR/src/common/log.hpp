#pragma once
// QUOR's own diagnostics. They reach every logger a client installed (see
// QUOR/logging.hpp); with none installed they go to stderr from warnings up.
// fmt/core.h alone: the formatter is compiled once, in fmt's library, not in every
// file that logs.
#include <fmt/core.h>

#include <string>
#include <utility>

#include "QUOR/logging.hpp"

namespace QUOR::detail {

void emit(logging::LEVEL level, const std::string& message);
bool log_enabled(logging::LEVEL level);

template <class... Args>
void log(logging::LEVEL level, fmt::format_string<Args...> format, Args&&... args) {
  if (!log_enabled(level)) return;
  emit(level, fmt::format(format, std::forward<Args>(args)...));
}

template <class... Args>
void log_debug(fmt::format_string<Args...> f, Args&&... a) {
  log(logging::DEBUG, f, std::forward<Args>(a)...);
}
template <class... Args>
void log_warn(fmt::format_string<Args...> f, Args&&... a) {
  log(logging::WARN, f, std::forward<Args>(a)...);
}
template <class... Args>
void log_error(fmt::format_string<Args...> f, Args&&... a) {
  log(logging::ERR, f, std::forward<Args>(a)...);
}

}  // namespace QUOR::detail
