# Writes OUTPUT, the gzip form of INPUT as Debian wants it (best compression, no name or
# time stamp), optionally after running INPUT through the program FILTER (stdin to stdout).
#   cmake -DINPUT=<file> -DOUTPUT=<file>.gz [-DFILTER=<program>] [-DEPOCH=<seconds>]
#         -P compress.cmake
# EPOCH becomes SOURCE_DATE_EPOCH for the filter, so a generated date is the release's.
foreach(required INPUT OUTPUT)
  if(NOT ${required})
    message(FATAL_ERROR "compress.cmake: ${required} is not set")
  endif()
endforeach()

set(plain ${INPUT})
if(FILTER)
  if(EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
  endif()
  set(plain ${OUTPUT}.plain)
  execute_process(COMMAND ${FILTER} INPUT_FILE ${INPUT} OUTPUT_FILE ${plain}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${plain} OUTPUT_FILE ${OUTPUT}
                COMMAND_ERROR_IS_FATAL ANY)
if(FILTER)
  file(REMOVE ${plain})
endif()
