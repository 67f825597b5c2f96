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

/// The handle this thread tracked last, with its token: the constructor of its Java
/// object runs next on this same thread and claims it without a look-up.
struct LastTracked {
  const void* handle;
  uint64_t token;
};
constinit thread_local LastTracked last_tracked
    __attribute__((tls_model("initial-exec"))) = {nullptr, 0};

void drop(jobject owner) {
  if (owner != nullptr) jni::JniEnv::GetEnv()->DeleteGlobalRef(owner);
}

}  // namespace

void track(void* handle, Release release, const char* name, jobject owner) {
  if (handle == nullptr) return;
  jobject global = owner ? jni::JniEnv::GetEnv()->NewGlobalRef(owner) : nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const uint64_t token = ++r.last_token;
  auto [it, added] = r.entries.try_emplace(handle, Entry{release, name, global, token});
  if (!added) {  // a handle of that address that was never forgotten: not ours to keep
    drop(it->second.owner);
    it->second = Entry{release, name, global, token};
  }
  last_tracked = {handle, token};
}

void forget(const void* handle) {
  if (handle == nullptr) return;
  if (last_tracked.handle == handle) last_tracked = {nullptr, 0};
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
  // Only the constructor new_object_with_handle runs, on the thread that tracked the
  // handle, right after: anyone else gets 0, so no second action is ever registered.
  if (handle == nullptr || last_tracked.handle != handle) return 0;
  const uint64_t token = last_tracked.token;
  last_tracked = {nullptr, 0};
  return token;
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
