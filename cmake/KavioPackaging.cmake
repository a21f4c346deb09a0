# Installation tree and packages of the client.
#
# `cmake --install` and both packages lay out the same tree below their prefix:
#   lib/kavio/kavio, lib/kavio/res/...      the executable and its files (it finds res/ beside itself)
#   bin/kavio                                a relative link to ../lib/kavio/kavio
#   share/applications/org.kavio.Kavio.desktop, share/metainfo/org.kavio.Kavio.metainfo.xml
#   share/icons/hicolor/<size>/apps/org.kavio.Kavio.{svg,png}
#   share/man/man1/kavio.1.gz, share/doc/kavio/{copyright,changelog.gz}
# `./kavio package` (cpack) builds the Debian package (prefix /usr, its default; dependencies from the
# executable's libraries and the plug-ins named below), its debug symbols (kavio-dbgsym, files named
# by build id below /usr/lib/debug/.build-id) and Kavio_Setup_<version>.sh, the self-extracting
# per-user installer (prefix ~/.local by default) that the updater downloads and starts on Linux.
# Every file of the packages is dated SOURCE_DATE_EPOCH (default: the date of the changelog's
# newest entry), so packages of the same tree are byte-identical.

set(packaging_dir "${CMAKE_SOURCE_DIR}/packaging")
set(packaging_out "${CMAKE_BINARY_DIR}/packaging")
set(KAVIO_APP_ID "org.kavio.Kavio")

# The changelog and the metainfo record each release; their newest entry must be this version.
file(STRINGS "${packaging_dir}/changelog" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kavio \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not start with an entry for ${PROJECT_VERSION}: add one")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${packaging_dir}/${KAVIO_APP_ID}.metainfo.xml")
file(READ "${packaging_dir}/${KAVIO_APP_ID}.metainfo.xml" metainfo)
string(REGEX MATCH "<release version=\"[^\"]*\"" metainfo_top "${metainfo}")
if(NOT metainfo_top STREQUAL "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "the first release of packaging/${KAVIO_APP_ID}.metainfo.xml is not ${PROJECT_VERSION}: add one")
endif()
file(STRINGS "${packaging_dir}/changelog" changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^.*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s OUTPUT_VARIABLE CPACK_KAVIO_SOURCE_DATE_EPOCH
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT CPACK_KAVIO_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "the date of packaging/changelog's newest entry is not a date: ${changelog_date}")
endif()

set(KAVIO_DESKTOP_EXEC "kavio")
configure_file("${packaging_dir}/${KAVIO_APP_ID}.desktop.in" "${packaging_out}/${KAVIO_APP_ID}.desktop" @ONLY)
file(MAKE_DIRECTORY "${packaging_out}/bin")
file(CREATE_LINK "../${KAVIO_INSTALL_APPDIR}/kavio" "${packaging_out}/bin/kavio" SYMBOLIC)
install(FILES "${packaging_out}/bin/kavio" DESTINATION bin)
install(FILES "${packaging_out}/${KAVIO_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${packaging_dir}/${KAVIO_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${packaging_dir}/${KAVIO_APP_ID}.svg" DESTINATION share/icons/hicolor/scalable/apps)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256 512)
    install(FILES "${packaging_dir}/icons/${KAVIO_APP_ID}-${size}.png"
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${KAVIO_APP_ID}.png)
endforeach()
install(FILES "${packaging_dir}/copyright" DESTINATION share/doc/kavio)

# Compressed documents, without names or times in the gzip header (-n).
find_program(KAVIO_GZIP gzip REQUIRED)
configure_file("${CMAKE_SOURCE_DIR}/docs/man/kavio.1.in" "${packaging_out}/kavio.1" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/docs/man/kavio-devcloud.1.in" "${packaging_out}/kavio-devcloud.1" @ONLY)
configure_file("${packaging_dir}/changelog" "${packaging_out}/changelog" COPYONLY)
set(compressed "")
foreach(doc IN ITEMS kavio.1 kavio-devcloud.1 changelog)
    add_custom_command(OUTPUT "${packaging_out}/${doc}.gz"
                       COMMAND "${KAVIO_GZIP}" -9nkf "${packaging_out}/${doc}"
                       DEPENDS "${packaging_out}/${doc}" VERBATIM)
    list(APPEND compressed "${packaging_out}/${doc}.gz")
endforeach()
add_custom_target(kavio_documents ALL DEPENDS ${compressed})
install(FILES "${packaging_out}/kavio.1.gz" DESTINATION share/man/man1)
install(FILES "${packaging_out}/changelog.gz" DESTINATION share/doc/kavio)

set(CPACK_PACKAGE_NAME "kavio")
set(CPACK_PACKAGE_VENDOR "Kavio")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for cloud phones")
set(CPACK_PACKAGE_DESCRIPTION
    "Kavio shows a rented cloud phone's screen as live video and sends mouse,\n"
    "keyboard, text and camera input back to it. It adds key mapping for phone\n"
    "games, group control (one phone mirrored to many others), standby,\n"
    "screenshots and self-update.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "Kavio developers <dev@kavio.invalid>")
set(CPACK_PACKAGE_FILE_NAME "Kavio_Setup_${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB;STGZ")

set(CPACK_DEBIAN_PACKAGE_NAME "kavio")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the client loads at run time without linking it: Qt Multimedia's audio and camera back-ends
# (plug-ins; Qt 6's come with its Multimedia library, which the client links), the GStreamer elements
# the camera back-end builds its pipeline from (v4l2src; videoconvert and appsink), the cursor
# library that Qt's X11 platform opens for themed cursors, and the fonts of its text.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, libxcursor1, fonts-dejavu-core")
if(KAVIO_QT STREQUAL "5")
    string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5multimedia5-plugins, ")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/KavioCPackOptions.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/KavioPostPackage.cmake")
set(CPACK_STGZ_HEADER_FILE "${packaging_dir}/installer-header.sh.in")

include(CPack)
