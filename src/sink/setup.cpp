#include "sink/setup.hpp"

#include <spdlog/details/registry.h>
#include <spdlog/logger.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "QUOR/logging.hpp"
#include "logging/log.hpp"
#include "sink/ghidra_sink.hpp"

namespace quor_jni::logging {

void setup() {
  auto sink = std::make_shared<spdlog::sinks::ghidra_sink<std::mutex>>(kLoggerName, true);
  auto logger = std::make_shared<spdlog::logger>(kLoggerName, std::move(sink));
  spdlog::details::registry::instance().initialize_logger(logger);
  QUOR::logging::named::set_logger(kLoggerName, logger);
  quor_jni::logging::set_level(std::getenv("QUOR_JNI_DEBUG") != nullptr ? QUOR::logging::DEBUG
                                                                        : QUOR::logging::INFO);
}

void uninstall() {
  QUOR::logging::named::set_logger(kLoggerName, nullptr);
  spdlog::details::registry::instance().drop(kLoggerName);
}

}  // namespace quor_jni::logging
