# quor-jni-windows-x86_64.dll: imports QUOR.dll and Windows' own DLLs, nothing of a
# JVM (JNI reaches the JVM through function tables only). JNI_OnLoad, declared
# dllexport by jni_md.h, is its only export, as the linker then exports nothing else.
set_target_properties(quor_jni PROPERTIES PREFIX "" IMPORT_PREFIX "")
# --gc-sections: what nothing reaches of the C++ runtime linked in is left out (a
# stripped bridge stays under 2 MB).
target_link_options(quor_jni PRIVATE -Wl,--no-undefined -Wl,--gc-sections)
