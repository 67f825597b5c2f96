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
/// Formats and emits the record when `level` is enabled.
void vlog(logging::LEVEL level, fmt::string_view format, fmt::format_args args);

// The arguments go type-erased, in a store of the caller's, so that the call passes
// five words in registers however many there are: a call that passed some on the
// stack gave its caller a frame pointer, and a parser's hot loop one register fewer
// (the ELF relocation walk, whose error path logs four arguments, 8% slower).
template <class... Args>
void log(logging::LEVEL level, fmt::format_string<Args...> format, Args&&... args) {
  vlog(level, format, fmt::make_format_args(args...));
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
