#pragma once
// Where the trackers of live objects are held (tracked_handle.hpp): in Java arrays,
// one slot each, so that the collector sees them as it sees any Java object in an
// array. One JNI global reference per tracker would make every tracker a root that
// every collection scans, however old it is.
//
// The slots are split into stripes, one per group of threads, each with its own lock
// and free list: threads that make and destroy objects at once meet only when one
// frees a slot of another's stripe. A stripe grows by whole chunks (Java arrays of
// kChunkSlots), which live as long as the process.
#include <jni.h>

#include <cstdint>

namespace quor_jni::cleanup {

/// A place in the table; kNoSlot is none.
using Slot = uint32_t;
inline constexpr Slot kNoSlot = UINT32_MAX;

/// Holds `tracker` (a local reference) in a free slot of the calling thread's
/// stripe, growing it when it is full. kNoSlot when the JVM could not make room
/// (its exception pending).
Slot hold_tracker(JNIEnv* env, jobject tracker);

/// Empties `slot` (one hold_tracker gave) and makes it free again: the tracker is then
/// garbage. The collector may still queue it, if it found it reachable while marking:
/// the cleaner asks drop_tracker_if_held first.
void drop_tracker(JNIEnv* env, Slot slot);

/// drop_tracker(slot) if `slot` holds `tracker` itself (not null, not another one that
/// took the slot since); whether it did.
bool drop_tracker_if_held(JNIEnv* env, Slot slot, jobject tracker);

}  // namespace quor_jni::cleanup
