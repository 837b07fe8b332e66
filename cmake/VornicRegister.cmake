# vornic_register_inproc_server(<target> <CLSID> [NAME <text>] [THREADING_MODEL <model>]
#                               [INSTALL])
#
# Writes the class registration entry of an in-process server library into
# ${VORNIC_REGISTRY_DIR}, the registry folder of this build, so that a program of this build
# finds the class by its ID. <CLSID> is the braced form; the entry names the library by its
# full path. The entry is written when the build is generated; the library itself must
# still be built before the class is created (make the users depend on <target>).
#
# INSTALL also installs the library into the private library folder and an entry for it
# into the system-wide registry folder. That entry names the library relative to its own
# folder, so that an installation moved or staged elsewhere still loads its own library.
function(vornic_register_inproc_server target clsid)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "INSTALL" "NAME;THREADING_MODEL" "")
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

  set(details "")
  if(ARG_NAME)
    string(APPEND details "Name=${ARG_NAME}\n")
  endif()
  string(APPEND details "ThreadingModel=${ARG_THREADING_MODEL}\n")
  set_property(TARGET ${target} PROPERTY VORNIC_CLSID ${clsid})
  file(GENERATE OUTPUT ${VORNIC_REGISTRY_DIR}/${clsid}.inproc CONTENT
       "# Written by the build for target ${target}.\nInprocServer=$<TARGET_FILE:${target}>\n${details}")

  if(ARG_INSTALL)
    vornic_install_private_library(${target})
    set(installed ${CMAKE_CURRENT_BINARY_DIR}/installed-registry/${clsid}.inproc)
    file(GENERATE OUTPUT ${installed} CONTENT
         "InprocServer=${VORNIC_PRIVATE_LIBDIR_FROM_REGISTRY}/$<TARGET_FILE_NAME:${target}>\n${details}")
    install(FILES ${installed} DESTINATION ${VORNIC_INSTALL_REGISTRYDIR})
  endif()
endfunction()
