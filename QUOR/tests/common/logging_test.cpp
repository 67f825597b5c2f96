#include "QUOR/logging.hpp"

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "common/log.hpp"

namespace {

std::shared_ptr<spdlog::logger> make_logger(std::ostringstream& out) {
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  auto logger = std::make_shared<spdlog::logger>("test", sink);
  logger->set_pattern("%l|%v");
  return logger;
}

}  // namespace

TEST(NamedLogging, LevelsFilterRecordsOfTheNamedLogger) {
  std::ostringstream out;
  QUOR::logging::named::set_logger("unit-test", make_logger(out));

  QUOR::logging::named::set_level("unit-test", QUOR::logging::INFO);
  QUOR::logging::named::log("unit-test", QUOR::logging::DEBUG, "hidden");
  QUOR::logging::named::log("unit-test", QUOR::logging::INFO, "shown");
  QUOR::logging::named::set_level("unit-test", QUOR::logging::DEBUG);
  QUOR::logging::named::log("unit-test", QUOR::logging::DEBUG, "now shown");
  // Unknown names and null names are ignored.
  QUOR::logging::named::log("nobody", QUOR::logging::ERR, "lost");
  QUOR::logging::named::log(nullptr, QUOR::logging::ERR, "lost");

  EXPECT_EQ(out.str(), "info|shown\ndebug|now shown\n");

  // QUOR's own diagnostics reach the installed logger too.
  QUOR::detail::log_error("bad offset {:#x}", 0x40);
  EXPECT_NE(out.str().find("error|bad offset 0x40"), std::string::npos);
  QUOR::logging::named::set_logger("unit-test", nullptr);
}
