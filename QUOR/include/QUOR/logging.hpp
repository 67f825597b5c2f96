#pragma once
// Named loggers: a client (the JNI bridge, a tool) installs an spdlog logger under a
// name, and QUOR's own diagnostics go to every installed logger.
#include <cstdint>
#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace QUOR::logging {

enum LEVEL : uint32_t {
  OFF = 0,
  TRACE = 1,
  DEBUG = 2,
  INFO = 3,
  WARN = 4,
  ERR = 5,
  CRITICAL = 6,
};

namespace named {
/// Installs (or replaces) the logger known as `name`.
void set_logger(const char* name, std::shared_ptr<spdlog::logger> logger);
/// Sets the level of the logger known as `name`; unknown names are ignored.
void set_level(const char* name, LEVEL level);
/// The logger known as `name`, or null. A library that carries its own copy of spdlog
/// (each shipped native does) cannot find the client's logger in its own spdlog
/// registry; it finds it here.
std::shared_ptr<spdlog::logger> get_logger(const char* name);
/// Logs `message` on the logger known as `name`; unknown names are ignored.
void log(const char* name, LEVEL level, const std::string& message);
}  // namespace named

/// Sets the level of QUOR's own diagnostics on every installed logger.
void set_level(LEVEL level);

}  // namespace QUOR::logging
