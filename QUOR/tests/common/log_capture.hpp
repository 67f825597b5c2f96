#pragma once
// QUOR's diagnostics, caught for a test to read.
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>

#include "QUOR/logging.hpp"

namespace quor_test::support {

/// Installs the logger `name` while it lives, at level debug, and collects what it
/// receives (QUOR's own diagnostics included) as one "level|message" line a record.
class LogCapture {
 public:
  explicit LogCapture(const char* name = "quor-test") : name_(name) {
    auto logger = std::make_shared<spdlog::logger>(
        name_, std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
    logger->set_pattern("%l|%v");
    QUOR::logging::named::set_logger(name_, logger);
    QUOR::logging::named::set_level(name_, QUOR::logging::DEBUG);
  }
  ~LogCapture() { QUOR::logging::named::set_logger(name_, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const { return out_.str(); }

 private:
  const char* name_;
  std::ostringstream out_;
};

}  // namespace quor_test::support
