#include "pe/Binary.hpp"

#include "QUOR/PE/Parser.hpp"
#include "java/string.hpp"

namespace quor_jni::pe {

namespace {
/// Everything the Java side reads: no Java method reads an x86-64 UNWIND_INFO record,
/// so none is decoded.
QUOR::PE::ParserConfig what_java_reads() {
  QUOR::PE::ParserConfig config = QUOR::PE::ParserConfig::all();
  config.parse_x64_unwind_info = false;
  return config;
}
}  // namespace

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return Family::create<Binary>(QUOR::PE::Parser::parse(*native_path, what_java_reads()));
}

jobject Binary::jni_get_load_configuration_dir(JNIEnv* env, jobject self) {
  using Result = java_result<OptionalOf<DataDirectory>>;
  const auto* binary = static_cast<const QUOR::PE::Binary*>(Family::object(env, self));
  if (binary == nullptr) return Result::absent();
  return Result::from(binary->data_directory(QUOR::PE::DataDirectory::TYPES::LOAD_CONFIG_TABLE),
                      Family::lender(env, self));
}

}  // namespace quor_jni::pe
