#include "internal/Checked.hpp"

#include <fmt/core.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QUOR/MachO/Parser.hpp"
#include "java/string.hpp"
#include "jni/local_ref.hpp"
#include "sink/kept_errors.hpp"

namespace quor_jni::internal {
namespace {

constexpr std::string_view kUnnamable =
    "the path holds U+0000 or an unpaired surrogate, which name no file";

/// `text` as a new Java string; null with the JVM's exception pending when it cannot
/// be made.
jstring reason(JNIEnv* env, std::string_view text) { return java::lang::to_java_string(env, text); }

}  // namespace

jobject Checked::open(JNIEnv* env, jclass cls, jstring path, Parse parse, Destroy destroy) {
  if (path == nullptr) return nullptr;
  logging::KeptErrors kept;
  if (!java::lang::to_native_path(env, path)) {
    return env->ExceptionCheck() ? nullptr : reason(env, kUnnamable);
  }
  jobject parsed = parse(env, cls, path);
  if (env->ExceptionCheck()) {
    if (parsed != nullptr) env->DeleteLocalRef(parsed);
    return nullptr;
  }
  if (kept.empty()) return parsed;
  if (parsed != nullptr) {
    // Read in part: the caller gets the errors, not what was read.
    destroy(env, parsed);
    env->DeleteLocalRef(parsed);
  }
  return reason(env, kept.text());
}

jobject Checked::parse_macho(JNIEnv* env, jclass, jstring path) {
  const std::optional<std::string> native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return macho::Binary::Family::create<macho::Binary>(
      std::unique_ptr<QUOR::Binary>(QUOR::MachO::Parser::parse_first(*native_path)));
}

jobject Checked::jni_write(JNIEnv* env, jclass, jobject editor, jstring path) {
  if (editor == nullptr || path == nullptr) return nullptr;
  if (dwarf::Editor::Family::object(env, editor) == nullptr) return nullptr;
  logging::KeptErrors kept;
  const std::optional<std::string> native_path = java::lang::to_native_path(env, path);
  if (!native_path) return env->ExceptionCheck() ? nullptr : reason(env, kUnnamable);
  switch (dwarf::Editor::write(env, editor, *native_path)) {
    case dwarf::Editor::Written::kWritten: return env->NewLocalRef(editor);
    case dwarf::Editor::Written::kNoEditor: return nullptr;  // destroyed meanwhile
    case dwarf::Editor::Written::kFailed: break;
  }
  return reason(env,
                kept.empty() ? fmt::format("'{}': no DWARF written", *native_path) : kept.text());
}

}  // namespace quor_jni::internal
