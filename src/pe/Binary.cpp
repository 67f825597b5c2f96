#include "pe/Binary.hpp"

#include "QUOR/PE/Parser.hpp"
#include "java/string.hpp"

namespace quor_jni::pe {

jobject Binary::jni_parse(JNIEnv* env, jclass, jstring path) {
  auto native_path = java::lang::to_native_path(env, path);
  if (!native_path) return nullptr;
  return Handle::create<Binary>(
      QUOR::PE::Parser::parse(*native_path, QUOR::PE::ParserConfig::all()));
}

jobject Binary::jni_get_load_configuration_dir(JNIEnv*, jobject self) {
  using Result = java_result<OptionalOf<DataDirectory>>;
  const auto* binary = static_cast<const QUOR::PE::Binary*>(Handle::object(self));
  if (binary == nullptr) return Result::absent();
  return Result::from(binary->data_directory(QUOR::PE::DataDirectory::TYPES::LOAD_CONFIG_TABLE));
}

}  // namespace quor_jni::pe
