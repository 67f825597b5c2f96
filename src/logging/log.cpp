/*
 * Stores one level in both places that filter: the atomic enabled() reads and QUOR's named logger.
 */
#include "logging/log.hpp"

namespace quor_jni::logging {

void set_level(QUOR::logging::LEVEL level) {
  detail::level.store(level, std::memory_order_relaxed);
  QUOR::logging::named::set_level(kLoggerName, level);
}

}  // namespace quor_jni::logging
