# Installation tree and packages of the client.
#
# `cmake --install` and both packages lay out the same tree below their prefix:
#   lib/kavio/kavio, lib/kavio/res/...      the executable and its files (it finds res/ beside itself)
#   bin/kavio                                a relative link to ../lib/kavio/kavio
#   share/applications/kavio.desktop         the desktop entry
#   share/icons/hicolor/scalable/apps/kavio.svg
# `./kavio package` (cpack) builds the Debian package (prefix /usr, its default; dependencies from the
# executable's libraries) and Kavio_Setup_<version>.sh, the self-extracting per-user installer
# (prefix ~/.local by default) that the updater downloads and starts on Linux.

set(packaging_dir "${CMAKE_SOURCE_DIR}/packaging")

set(KAVIO_DESKTOP_EXEC "kavio")
configure_file("${packaging_dir}/kavio.desktop.in" "${CMAKE_BINARY_DIR}/packaging/kavio.desktop" @ONLY)
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging/bin")
file(CREATE_LINK "../${KAVIO_INSTALL_APPDIR}/kavio" "${CMAKE_BINARY_DIR}/packaging/bin/kavio" SYMBOLIC)
install(FILES "${CMAKE_BINARY_DIR}/packaging/bin/kavio" DESTINATION bin)
install(FILES "${CMAKE_BINARY_DIR}/packaging/kavio.desktop" DESTINATION share/applications)
install(FILES "${packaging_dir}/kavio.svg" DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME "kavio")
set(CPACK_PACKAGE_VENDOR "Kavio")
set(CPACK_PACKAGE_VERSION "${KAVIO_RELEASE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for cloud phones")
set(CPACK_PACKAGE_DESCRIPTION "Shows a rented cloud phone's screen as live video and sends mouse, keyboard, text and camera input back to it.")
set(CPACK_PACKAGE_CONTACT "Kavio developers <dev@kavio.invalid>")
set(CPACK_PACKAGE_FILE_NAME "Kavio_Setup_${KAVIO_RELEASE_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB;STGZ")

set(CPACK_DEBIAN_PACKAGE_NAME "kavio")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")

set(CPACK_STGZ_HEADER_FILE "${packaging_dir}/installer-header.sh.in")

include(CPack)
