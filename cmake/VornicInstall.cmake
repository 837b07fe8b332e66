# Where an installation puts things (GNUInstallDirs), and how its programs find their
# libraries. The project's shared libraries have no stable interface for other programs, so
# they go to a private folder under the library folder; programs and libraries reach it
# through a RUNPATH relative to $ORIGIN, which keeps an installation relocatable (a staging
# folder works as well as the final place).
include(GNUInstallDirs)

set(VORNIC_PACKAGE_NAME vornic-demo)
# The desktop's name for the program: its menu entry, icon and AppStream component.
set(VORNIC_APP_ID example.korvath.VornicDemo)
set(VORNIC_ICON_SIZES 16 22 24 32 48 64 128 256)
set(VORNIC_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vornic)
# The system-wide class registry folder, searched after the user's own.
set(VORNIC_INSTALL_REGISTRYDIR ${CMAKE_INSTALL_DATADIR}/vornic/com)
set(VORNIC_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VORNIC_PACKAGE_NAME})

# <out> = the absolute form of install folder <dir>.
function(vornic_full_install_dir out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

vornic_full_install_dir(_vornic_bindir ${CMAKE_INSTALL_BINDIR})
vornic_full_install_dir(VORNIC_INSTALL_FULL_REGISTRYDIR ${VORNIC_INSTALL_REGISTRYDIR})
vornic_full_install_dir(VORNIC_INSTALL_FULL_PRIVATE_LIBDIR ${VORNIC_INSTALL_PRIVATE_LIBDIR})
vornic_full_install_dir(VORNIC_INSTALL_FULL_DOCDIR ${VORNIC_INSTALL_DOCDIR})
# The registry folder seen from the private library folder, and the other way round.
file(RELATIVE_PATH VORNIC_REGISTRY_FROM_PRIVATE_LIBDIR
     ${VORNIC_INSTALL_FULL_PRIVATE_LIBDIR} ${VORNIC_INSTALL_FULL_REGISTRYDIR})
file(RELATIVE_PATH VORNIC_PRIVATE_LIBDIR_FROM_REGISTRY
     ${VORNIC_INSTALL_FULL_REGISTRYDIR} ${VORNIC_INSTALL_FULL_PRIVATE_LIBDIR})
file(RELATIVE_PATH _vornic_private_libdir_from_bindir
     ${_vornic_bindir} ${VORNIC_INSTALL_FULL_PRIVATE_LIBDIR})

# vornic_install_program(<target>): a program in the binary folder that finds the project's
# libraries in the private folder.
function(vornic_install_program target)
  set_target_properties(${target} PROPERTIES
    INSTALL_RPATH "$ORIGIN/${_vornic_private_libdir_from_bindir}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# vornic_install_private_library(<target>): a shared library or a loadable module in the
# private folder, finding its siblings there.
function(vornic_install_private_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${VORNIC_INSTALL_PRIVATE_LIBDIR})
endfunction()
