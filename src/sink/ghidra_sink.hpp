#pragma once
// An spdlog sink that hands every record to Ghidra's message facility
// (ghidra.util.Msg), on the thread that logs; to the JDK's System.Logger "quor" where
// there is no Msg. An error logged during a call that reports it to its caller is
// kept for that caller instead (kept_errors.hpp).
#include <fmt/format.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>

#include <string>
#include <string_view>
#include <utility>

#include "sink/kept_errors.hpp"

namespace quor_jni::logging {
/// Calls the ghidra.util.Msg method for spdlog level `level` with `originator` and
/// `text`; without Msg on the class path (outside Ghidra), logs `text` through
/// System.getLogger("quor"). Drops the record when the thread has a Java exception
/// pending, for an unknown level, or when the JVM cannot take it.
void forward_to_java(int level, std::string_view originator, std::string_view text);
}  // namespace quor_jni::logging

namespace spdlog::sinks {

template <class Mutex>
class ghidra_sink final : public base_sink<Mutex> {
 public:
  /// With `payload_only`, the record's text is forwarded alone; otherwise the sink's
  /// pattern (time, level, logger name) is applied first.
  ghidra_sink(std::string originator, bool payload_only)
      : originator_(std::move(originator)), payload_only_(payload_only) {}

 protected:
  // QUOR's records reach this sink from libQUOR's own copy of spdlog, which carries
  // another C++ runtime: no exception of the bridge's may cross into it (a catch
  // there would not know its type), so a record that cannot be forwarded is dropped.
  void sink_it_(const details::log_msg& msg) noexcept override {
    try {
      fmt::basic_memory_buffer<char, 250> text;
      if (payload_only_) {
        text.append(msg.payload.begin(), msg.payload.end());
      } else {
        this->formatter_->format(msg, text);
      }
      text.push_back('\0');
      // Ghidra gets the text up to its first NUL, as a C string would be read.
      std::string_view cut(text.data());
      if (quor_jni::logging::KeptErrors::keep(static_cast<int>(msg.level), cut)) return;
      quor_jni::logging::forward_to_java(static_cast<int>(msg.level), originator_, cut);
    } catch (...) {
    }
  }

  void flush_() override {}

 private:
  std::string originator_;
  bool payload_only_;
};

}  // namespace spdlog::sinks
