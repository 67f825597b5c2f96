#include "dwarf/editor/Function.hpp"

#include <vector>

#include "java/list.hpp"
#include "logging/log.hpp"

namespace quor_jni::dwarf::editor {

// The three nested lines come before Function's.
jobject Function::jni_set_ranges(JNIEnv* env, jobject self, jobject list) {
  Library* function = Family::object(self);
  if (function == nullptr || list == nullptr) return self;
  jclass range_class = jni::ClassRef<Range::kClass>();
  jfieldID start = range_class ? jni::FieldId<Range::kClass, "start">() : nullptr;
  jfieldID end = start ? jni::FieldId<Range::kClass, "end">() : nullptr;
  if (end == nullptr) return self;  // the lookup's exception is pending

  std::vector<Library::range_t> ranges;
  const bool read = java::util::List<Range>::for_each(list, [&](jobject element) {
    // A field read of an object of another class would read foreign memory.
    if (!env->IsInstanceOf(element, range_class)) return false;
    ranges.push_back({static_cast<uint64_t>(env->GetLongField(element, start)),
                      static_cast<uint64_t>(env->GetLongField(element, end))});
    return true;
  });
  if (!read) {
    if (!env->ExceptionCheck()) {
      logging::warn(
          "setRanges: the list holds something other than Function.Range; the ranges "
          "are left as they were");
    }
    return self;
  }
  function->set_ranges(ranges);
  return self;
}

}  // namespace quor_jni::dwarf::editor
