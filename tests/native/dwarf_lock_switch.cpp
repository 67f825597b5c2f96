// libquor-bench-dwarf-lock.so: lets quor-bench build DWARF models without their
// lock, beside models with it, to measure what the lock costs (test-only, never
// shipped). It calls the libQUOR the bridge loaded: the same library, found by the
// same name.
#include <jni.h>

#include "QUOR/DWARF/benchmark.hpp"

extern "C" JNIEXPORT void JNICALL Java_quor_bench_DwarfLock_serialiseNewModels(JNIEnv*, jclass,
                                                                               jboolean on) {
  QUOR::dwarf::benchmark::serialise_new_models(on == JNI_TRUE);
}
