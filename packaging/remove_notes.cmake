# Run by cpack on the staged installation before it is packed (CPACK_PRE_BUILD_SCRIPTS):
# removes from every ELF file the sections a Debian build's dh_strip removes, the compilers'
# version notes (.comment, .note), which nothing at run time reads.
if(NOT CPACK_OBJCOPY OR NOT CPACK_TEMPORARY_DIRECTORY)
  message(FATAL_ERROR "remove_notes.cmake: CPACK_OBJCOPY and CPACK_TEMPORARY_DIRECTORY are needed")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK ${file})
    continue()
  endif()
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND ${CPACK_OBJCOPY} --remove-section=.comment --remove-section=.note
                            ${file}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
