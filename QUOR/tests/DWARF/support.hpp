#pragma once
// What the DWARF editor's tests share: a stand-in binary, a way to run the tools
// that read DWARF and to capture QUOR's log, and fresh work folders.
#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "QUOR/Binary.hpp"
#include "QUOR/logging.hpp"

namespace quor_test {

/// A binary that answers only what the DWARF editor asks.
class FakeBinary : public QUOR::Binary {
 public:
  FakeBinary(QUOR::ARCHITECTURES arch, bool is_64, QUOR::ENDIANNESS endianness)
      : arch_(arch), is_64_(is_64), endianness_(endianness) {}
  QUOR::FORMATS format() const override { return QUOR::FORMATS::ELF; }
  QUOR::ARCHITECTURES architecture() const override { return arch_; }
  bool is_64bit() const override { return is_64_; }
  QUOR::ENDIANNESS endianness() const override { return endianness_; }
  uint64_t imagebase() const override { return 0; }
  QUOR::result<uint64_t> offset_to_virtual_address(uint64_t offset, uint64_t) const override {
    return offset;
  }

 private:
  QUOR::ARCHITECTURES arch_;
  bool is_64_;
  QUOR::ENDIANNESS endianness_;
};

inline FakeBinary x86_64_binary() {
  return FakeBinary(QUOR::ARCHITECTURES::X86_64, true, QUOR::ENDIANNESS::LITTLE);
}

struct Run {
  int status;
  std::string output;  // stdout and stderr
};

/// Runs `command` through the shell and collects what it prints.
inline Run run(const std::string& command) {
  Run result{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = ::pclose(pipe);
  return result;
}

/// Skips the test when the tool was not found at configure time.
#define QUOR_REQUIRE_TOOL(path)                                     \
  do {                                                              \
    if (std::string(path).empty()) GTEST_SKIP() << #path " absent"; \
  } while (0)

/// An empty folder of the build tree for one test.
inline std::filesystem::path fresh_dir(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(QUOR_TEST_WORK_DIR) / name;
  std::error_code ignored;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir);
  return dir;
}

/// Collects QUOR's diagnostics while it lives, one "level|message" per line.
class LogCapture {
 public:
  LogCapture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out_);
    auto logger = std::make_shared<spdlog::logger>("dwarf-test", sink);
    logger->set_pattern("%l|%v");
    QUOR::logging::named::set_logger("dwarf-test", logger);
    QUOR::logging::named::set_level("dwarf-test", QUOR::logging::DEBUG);
  }
  ~LogCapture() { QUOR::logging::named::set_logger("dwarf-test", nullptr); }
  std::string text() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

}  // namespace quor_test
