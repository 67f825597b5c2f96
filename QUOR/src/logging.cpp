#include "QUOR/logging.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/log.hpp"
#include "common/parse_file.hpp"

namespace QUOR {
namespace {

spdlog::level::level_enum to_spdlog(logging::LEVEL level) {
  switch (level) {
    case logging::TRACE: return spdlog::level::trace;
    case logging::DEBUG: return spdlog::level::debug;
    case logging::INFO: return spdlog::level::info;
    case logging::WARN: return spdlog::level::warn;
    case logging::ERR: return spdlog::level::err;
    case logging::CRITICAL: return spdlog::level::critical;
    case logging::OFF: break;
  }
  // OFF, and a value outside the enumeration, end here.
  return spdlog::level::off;
}

struct NamedLogger {
  std::string name;
  std::shared_ptr<spdlog::logger> logger;
};

// The loggers that clients installed. A handful at most, so a vector beats a map.
class Registry {
 public:
  static Registry& instance() {
    static Registry* registry = new Registry();  // never destroyed: used until exit
    return *registry;
  }

  // A known name keeps its entry and gets the new logger. A null logger also stays as an entry,
  // which get() returns as null and all() skips.
  void set(const char* name, std::shared_ptr<spdlog::logger> logger) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = find(name);
    if (it != loggers_.end()) {
      it->logger = std::move(logger);
    } else {
      loggers_.push_back({name, std::move(logger)});
    }
  }

  std::shared_ptr<spdlog::logger> get(const char* name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = find(name);
    return it == loggers_.end() ? nullptr : it->logger;
  }

  // Returns a snapshot: a logger replaced by another thread meanwhile stays alive until the caller
  // is done, and a sink that calls back into the Registry does not deadlock.
  std::vector<std::shared_ptr<spdlog::logger>> all() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<spdlog::logger>> out;
    out.reserve(loggers_.size());
    for (auto& entry : loggers_) {
      if (entry.logger) out.push_back(entry.logger);
    }
    return out;
  }

  spdlog::logger& fallback() { return *fallback_; }

 private:
  Registry()
      : fallback_(std::make_shared<spdlog::logger>(
            "QUOR", std::make_shared<spdlog::sinks::stderr_sink_mt>())) {
    fallback_->set_level(spdlog::level::warn);
  }

  std::vector<NamedLogger>::iterator find(const char* name) {
    return std::find_if(loggers_.begin(), loggers_.end(),
                        [&](const NamedLogger& e) { return e.name == name; });
  }

  std::mutex mutex_;
  std::vector<NamedLogger> loggers_;
  std::shared_ptr<spdlog::logger> fallback_;
};

}  // namespace

namespace logging {
namespace named {

void set_logger(const char* name, std::shared_ptr<spdlog::logger> logger) {
  if (name == nullptr) return;
  Registry::instance().set(name, std::move(logger));
}

void set_level(const char* name, LEVEL level) {
  if (name == nullptr) return;
  // A name that was not installed is ignored, and the level is not kept for a logger set later.
  if (auto logger = Registry::instance().get(name)) logger->set_level(to_spdlog(level));
}

std::shared_ptr<spdlog::logger> get_logger(const char* name) {
  return name == nullptr ? nullptr : Registry::instance().get(name);
}

void log(const char* name, LEVEL level, const std::string& message) {
  if (name == nullptr) return;
  if (auto logger = Registry::instance().get(name)) logger->log(to_spdlog(level), message);
}

}  // namespace named

void set_level(LEVEL level) {
  for (auto& logger : Registry::instance().all()) logger->set_level(to_spdlog(level));
  // The fallback follows too, so the level holds whenever no client logger is installed.
  Registry::instance().fallback().set_level(to_spdlog(level));
}

}  // namespace logging

namespace detail {

bool log_enabled(logging::LEVEL level) {
  auto loggers = Registry::instance().all();
  // Must choose the fallback on the same condition as emit(), or records would be dropped or
  // formatted for nothing.
  if (loggers.empty()) return Registry::instance().fallback().should_log(to_spdlog(level));
  return std::any_of(loggers.begin(), loggers.end(),
                     [&](const auto& l) { return l->should_log(to_spdlog(level)); });
}

namespace {
// The file the records of this thread are about (see RecordsNameFile).
thread_local const std::string* current_file = nullptr;
}  // namespace

// Keeps a pointer, not a copy, so `path` must outlive this object. The previous file is saved in
// outer_, so when one parse runs inside another, records name the inner file and then the outer
// one again. Objects must therefore end in reverse order, as locals do.
RecordsNameFile::RecordsNameFile(const std::string& path) : outer_(current_file) {
  current_file = &path;
}
RecordsNameFile::~RecordsNameFile() { current_file = outer_; }
const std::string* file_in_records() { return current_file; }

void emit(logging::LEVEL level, const std::string& message) {
  const std::string* file = current_file;
  // For the file a.bin, "parsing failed" becomes "'a.bin': parsing failed".
  const std::string text = file ? fmt::format("'{}': {}", *file, message) : message;
  auto loggers = Registry::instance().all();
  if (loggers.empty()) {
    Registry::instance().fallback().log(to_spdlog(level), text);
    return;
  }
  // Each logger applies its own level here, since log_enabled() only showed that at least one
  // wanted the record.
  for (auto& logger : loggers) logger->log(to_spdlog(level), text);
}

void vlog(logging::LEVEL level, fmt::string_view format, fmt::format_args args) {
  if (!log_enabled(level)) return;
  emit(level, fmt::vformat(format, args));
}

}  // namespace detail
}  // namespace QUOR
