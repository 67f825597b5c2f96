# quor-jni-windows-x86_64.dll: imports QUOR.dll and Windows' own DLLs, nothing of a
# JVM (JNI reaches the JVM through function tables only). JNI_OnLoad, declared
# dllexport by jni_md.h, is its only export, as the linker then exports nothing else.
set_target_properties(quor_jni PROPERTIES PREFIX "" IMPORT_PREFIX "")
# mingw's GCC 12 emits some inline constexpr class descriptions (kClass) into .rdata
# in one object and .data in another, so their COMDATs clash although the bytes are
# the same; the linker is told to keep the first.
target_link_options(quor_jni PRIVATE -Wl,--no-undefined -Wl,--allow-multiple-definition)
