/*
 * Checks the named loggers through LogCapture, which installs a logger for its scope and collects
 * the records as text. Both tests use the same logger name, so each depends on captures being
 * uninstalled when their scope ends.
 */
#include "QUOR/logging.hpp"

#include <gtest/gtest.h>

#include "common/log.hpp"
#include "common/log_capture.hpp"

TEST(NamedLogging, LevelsFilterRecordsOfTheNamedLogger) {
  quor_test::support::LogCapture out("unit-test");

  // The capture starts at debug level, so it has to be raised to info before the debug record can
  // be filtered out.
  QUOR::logging::named::set_level("unit-test", QUOR::logging::INFO);
  QUOR::logging::named::log("unit-test", QUOR::logging::DEBUG, "hidden");
  QUOR::logging::named::log("unit-test", QUOR::logging::INFO, "shown");
  QUOR::logging::named::set_level("unit-test", QUOR::logging::DEBUG);
  QUOR::logging::named::log("unit-test", QUOR::logging::DEBUG, "now shown");
  // Unknown names and null names are ignored.
  QUOR::logging::named::log("nobody", QUOR::logging::ERR, "lost");
  QUOR::logging::named::log(nullptr, QUOR::logging::ERR, "lost");

  EXPECT_EQ(out.text(), "info|shown\ndebug|now shown\n");

  // QUOR's own diagnostics reach the installed logger too.
  QUOR::detail::log_error("bad offset {:#x}", 0x40);
  // The text still holds the earlier records, hence a search instead of an exact comparison.
  EXPECT_NE(out.text().find("error|bad offset 0x40"), std::string::npos);
}

TEST(NamedLogging, TheInstalledLoggerIsFoundByItsName) {
  EXPECT_EQ(QUOR::logging::named::get_logger("unit-test"), nullptr);
  EXPECT_EQ(QUOR::logging::named::get_logger(nullptr), nullptr);
  {
    quor_test::support::LogCapture out("unit-test");
    auto logger = QUOR::logging::named::get_logger("unit-test");
    ASSERT_NE(logger, nullptr);
    logger->info("through the found logger");
    EXPECT_EQ(out.text(), "info|through the found logger\n");
  }
  // The capture's destructor has set the logger to null, so the name no longer resolves.
  EXPECT_EQ(QUOR::logging::named::get_logger("unit-test"), nullptr);
}
