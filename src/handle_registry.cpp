#include "handle_registry.hpp"

#include <mutex>
#include <unordered_map>

#include "jni/thread_guard.hpp"
#include "logging/log.hpp"

namespace quor_jni::cleanup {

namespace detail {
constinit thread_local jobject receiver __attribute__((tls_model("initial-exec"))) = nullptr;
}  // namespace detail

namespace {

struct Entry {
  Release release;
  const char* name;
  jobject owner;  // a global reference, or null
  uint64_t token;
  bool claimed;
};

/// Every handle a Java object holds, by address. A lock of its own, held only to look
/// up, insert or erase.
struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, Entry> entries;
  uint64_t last_token = 0;
};

Registry& registry() {
  static Registry* instance = new Registry();  // never destroyed: a Cleaner may run at exit
  return *instance;
}

void drop(jobject owner) {
  if (owner != nullptr) jni::JniEnv::GetEnv()->DeleteGlobalRef(owner);
}

}  // namespace

void track(void* handle, Release release, const char* name, jobject owner) {
  if (handle == nullptr) return;
  jobject global = owner ? jni::JniEnv::GetEnv()->NewGlobalRef(owner) : nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto [it, added] =
      r.entries.try_emplace(handle, Entry{release, name, global, ++r.last_token, false});
  if (!added) {  // a handle of that address that was never forgotten: not ours to keep
    drop(it->second.owner);
    it->second = Entry{release, name, global, r.last_token, false};
  }
}

void forget(const void* handle) {
  if (handle == nullptr) return;
  jobject owner = nullptr;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.entries.find(handle);
    if (it == r.entries.end()) return;
    owner = it->second.owner;
    r.entries.erase(it);
  }
  drop(owner);
}

uint64_t claim(const void* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.entries.find(handle);
  if (it == r.entries.end() || it->second.claimed) return 0;
  it->second.claimed = true;
  return it->second.token;
}

void release(void* handle, uint64_t token) {
  Entry entry{};
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.entries.find(handle);
    if (it == r.entries.end() || it->second.token != token) return;
    entry = it->second;
    r.entries.erase(it);
  }
  logging::debug("Released by the cleaner: {}", entry.name);
  entry.release(handle);
  drop(entry.owner);
}

}  // namespace quor_jni::cleanup
