# quor_split_debug_info(<target>): with QUOR_SPLIT_DEBUG_INFO, the shipped native is
# stripped in place after its link and its debug info kept in <build>/debug/:
# - ELF and PE: an objcopy --only-keep-debug file <name>.debug, which the stripped
#   file names in its .gnu_debuglink (a debugger also matches ELF by build id);
# - Mach-O: the unstripped file itself, matched by its LC_UUID.
function(quor_split_debug_info target)
  if(NOT QUOR_SPLIT_DEBUG_INFO)
    return()
  endif()
  set(debug_dir ${CMAKE_BINARY_DIR}/debug)
  file(MAKE_DIRECTORY ${debug_dir})
  set(file $<TARGET_FILE:${target}>)
  set(name $<TARGET_FILE_NAME:${target}>)
  if(APPLE)
    # -x: local symbols go too; the exports and what binds to other images stay.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${debug_dir}/${name}
      COMMAND ${CMAKE_STRIP} -S -x ${file}
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${debug_dir}/${name}.debug
      COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_dir}/${name}.debug ${file}
      VERBATIM)
  endif()
endfunction()
