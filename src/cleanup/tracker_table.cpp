#include "cleanup/tracker_table.hpp"

#include <atomic>
#include <mutex>
#include <vector>

#include "jni/class.hpp"
#include "jni/class_ref.hpp"

namespace quor_jni::cleanup {

namespace {

constexpr unsigned kStripeBits = 4;
constexpr unsigned kStripes = 1u << kStripeBits;
constexpr unsigned kChunkBits = 12;
constexpr unsigned kChunkSlots = 1u << kChunkBits;
// A slot is its stripe (the top kStripeBits), its chunk and its index in the chunk.
constexpr unsigned kPlaceBits = 32 - kStripeBits;
constexpr uint32_t kMaxChunks = (uint32_t{1} << (kPlaceBits - kChunkBits)) - 1;

constexpr auto kObjectClass = jni::Class{"java/lang/Object"};

// A cache line each: threads on different stripes never share one.
struct alignas(64) Stripe {
  std::mutex mutex;
  std::vector<jobjectArray> chunks;  // global references
  std::vector<uint32_t> free;        // places (chunk and index), the last freed on top
};

Stripe stripes[kStripes];

unsigned this_threads_stripe() {
  static std::atomic<unsigned> next{0};
  // The default TLS model, as for the thread guard: the JVM loads the bridge with
  // dlopen and may refuse it room in the static TLS block.
  thread_local const unsigned stripe = next.fetch_add(1, std::memory_order_relaxed) % kStripes;
  return stripe;
}

/// Adds a chunk to `stripe` (its lock held); false when the JVM has no room.
bool grow(JNIEnv* env, Stripe& stripe) {
  if (stripe.chunks.size() >= kMaxChunks) return false;
  jclass object_class = jni::ClassRef<kObjectClass>();
  if (object_class == nullptr) return false;
  jobjectArray local = env->NewObjectArray(kChunkSlots, object_class, nullptr);
  if (local == nullptr) return false;
  auto chunk = static_cast<jobjectArray>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (chunk == nullptr) return false;
  const auto index = static_cast<uint32_t>(stripe.chunks.size());
  stripe.chunks.push_back(chunk);
  // Handed out from the bottom of the chunk up.
  for (uint32_t i = kChunkSlots; i-- > 0;) stripe.free.push_back(index << kChunkBits | i);
  return true;
}

}  // namespace

Slot hold_tracker(JNIEnv* env, jobject tracker) {
  const unsigned s = this_threads_stripe();
  Stripe& stripe = stripes[s];
  std::lock_guard<std::mutex> lock(stripe.mutex);
  if (stripe.free.empty() && !grow(env, stripe)) return kNoSlot;
  const uint32_t place = stripe.free.back();
  stripe.free.pop_back();
  env->SetObjectArrayElement(stripe.chunks[place >> kChunkBits], place & (kChunkSlots - 1),
                             tracker);
  return static_cast<Slot>(s) << kPlaceBits | place;
}

namespace {
/// Empties `place` of `stripe`, its lock held.
void empty(JNIEnv* env, Stripe& stripe, uint32_t place) {
  env->SetObjectArrayElement(stripe.chunks[place >> kChunkBits], place & (kChunkSlots - 1),
                             nullptr);
  stripe.free.push_back(place);
}

constexpr uint32_t place_of(Slot slot) { return slot & ((uint32_t{1} << kPlaceBits) - 1); }
}  // namespace

void drop_tracker(JNIEnv* env, Slot slot) {
  Stripe& stripe = stripes[slot >> kPlaceBits];
  std::lock_guard<std::mutex> lock(stripe.mutex);
  empty(env, stripe, place_of(slot));
}

bool drop_tracker_if_held(JNIEnv* env, Slot slot, jobject tracker) {
  if (slot == kNoSlot) return false;
  Stripe& stripe = stripes[slot >> kPlaceBits];
  const uint32_t place = place_of(slot);
  std::lock_guard<std::mutex> lock(stripe.mutex);
  if ((place >> kChunkBits) >= stripe.chunks.size()) return false;
  jobject held =
      env->GetObjectArrayElement(stripe.chunks[place >> kChunkBits], place & (kChunkSlots - 1));
  const bool same = held != nullptr && env->IsSameObject(held, tracker);
  if (held != nullptr) env->DeleteLocalRef(held);
  if (same) empty(env, stripe, place);
  return same;
}

}  // namespace quor_jni::cleanup
