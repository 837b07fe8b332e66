# The Debian package (cpack -G DEB, or cpack --preset package): the installation above as
# one .deb, its dependencies found by dpkg-shlibdeps from the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORNIC_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Korvath)
set(CPACK_PACKAGE_CONTACT "Korvath <help@korvath.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://www.korvath.example/)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration window for the Vornic connector control")
set(CPACK_PACKAGE_DESCRIPTION [=[
A desktop program that hosts the Vornic connector control in one window and
lets the user try it out on a real serial port, as a TCP client or as a TCP
server: open and close the connection, change its settings in the control's
configuration dialog, read a number of bytes within a time-out, write a line
of text, and listen for data, status changes and errors as they arrive.

The package also holds vornic, the same control from the command line for
scripts and terminals (list ports, resolve COM names, read, write, listen
and check a port), and vornic-sim, a simulated instrument on a
pseudo-terminal or a TCP port, so that the demo can be tried without
hardware.]=])
# Installed where the programs were built to look: their paths are compiled in.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# What dh_strip also removes: the compilers' version notes, which nothing reads.
set(CPACK_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/remove_notes.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's platform plugins; and a face
# as wide as the one the window's layout was measured with (Liberation Sans, or Arimo of the
# same widths), without which the generic sans-serif face cuts off the window's texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, fonts-liberation2 | fonts-liberation | fonts-croscore")
# Qt's Wayland plugin, for a session without an X server beside it; bash-completion loads
# vornic's completion, and tshark reads the sessions vornic listen --capture records.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, tshark")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
