# vornic_register_inproc_server(<target> <CLSID> [NAME <text>] [THREADING_MODEL <model>])
#
# Writes the class registration entry of an in-process server library into
# ${VORNIC_REGISTRY_DIR}, the folder the component model searches last, so that a program
# of this build finds the class by its ID. <CLSID> is the braced form; the entry names the
# library by its full path. The entry is written when the build is generated; the library
# itself must still be built before the class is created (make the users depend on <target>).
function(vornic_register_inproc_server target clsid)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "NAME;THREADING_MODEL" "")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vornic_register_inproc_server: unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${target})
    message(FATAL_ERROR "vornic_register_inproc_server: ${target} is not a target")
  endif()
  string(TOUPPER "${clsid}" clsid)
  set(hex "[0-9A-F]")
  if(NOT clsid MATCHES "^{${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}}$")
    message(FATAL_ERROR "vornic_register_inproc_server: '${clsid}' is not a braced class ID")
  endif()
  if(ARG_NAME MATCHES "[\r\n]")
    message(FATAL_ERROR "vornic_register_inproc_server: NAME must be one line")
  endif()
  if(NOT ARG_THREADING_MODEL)
    set(ARG_THREADING_MODEL Apartment)
  endif()
  if(NOT ARG_THREADING_MODEL MATCHES "^(Apartment|Free|Both)$")
    message(FATAL_ERROR "vornic_register_inproc_server: threading model '${ARG_THREADING_MODEL}' is not Apartment, Free or Both")
  endif()

  set(content "# Written by the build for target ${target}.\nInprocServer=$<TARGET_FILE:${target}>\n")
  if(ARG_NAME)
    string(APPEND content "Name=${ARG_NAME}\n")
  endif()
  string(APPEND content "ThreadingModel=${ARG_THREADING_MODEL}\n")
  file(GENERATE OUTPUT ${VORNIC_REGISTRY_DIR}/${clsid}.inproc CONTENT "${content}")
endfunction()
