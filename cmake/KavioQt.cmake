# The Qt the tree builds with: KAVIO_QT=5 (default, Qt 5.14 or later) or KAVIO_QT=6 (Qt 6.4 or
# later). Every target links the versionless Qt::<Module> targets and calls the versionless
# qt_add_* commands, so no CMakeLists.txt names the major version. Where the two APIs differ, a
# folder lists <name>_qt${KAVIO_QT}.cpp beside <name>.h (see docs/architecture.md, "Qt 5 and Qt 6").

set(KAVIO_QT 5 CACHE STRING "Major version of Qt to build with: 5 or 6")
set_property(CACHE KAVIO_QT PROPERTY STRINGS 5 6)

set(KAVIO_QT_COMPONENTS Core Gui Widgets Network Svg WebEngineWidgets WebChannel WebSockets Multimedia Sql Test
                        LinguistTools)
if(KAVIO_QT STREQUAL "5")
    find_package(Qt5 5.14 REQUIRED COMPONENTS ${KAVIO_QT_COMPONENTS})
elseif(KAVIO_QT STREQUAL "6")
    find_package(Qt6 6.4 REQUIRED COMPONENTS ${KAVIO_QT_COMPONENTS})
else()
    message(FATAL_ERROR "KAVIO_QT is '${KAVIO_QT}': it must be 5 or 6")
endif()
message(STATUS "Building with Qt ${Qt${KAVIO_QT}Core_VERSION}")

# Qt 5.15 and Qt 6 define the versionless targets and commands themselves; Qt 5.14 does not.
foreach(component IN LISTS KAVIO_QT_COMPONENTS)
    if(NOT component STREQUAL "LinguistTools" AND NOT TARGET Qt::${component})
        add_library(Qt::${component} INTERFACE IMPORTED)
        set_target_properties(Qt::${component} PROPERTIES INTERFACE_LINK_LIBRARIES Qt5::${component})
    endif()
endforeach()
if(NOT COMMAND qt_add_resources)
    macro(qt_add_resources)
        qt5_add_resources(${ARGV})
    endmacro()
endif()
if(NOT COMMAND qt_add_translation)
    macro(qt_add_translation)
        qt5_add_translation(${ARGV})
    endmacro()
endif()
set(KAVIO_QT_LUPDATE Qt${KAVIO_QT}::lupdate)
