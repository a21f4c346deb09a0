# Shared build helpers: warning flags, sanitizers, sub-folder discovery and test registration.

set(KAVIO_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KAVIO_WARNING_FLAGS -Wshadow=local)
endif()
if(KAVIO_WERROR)
    list(APPEND KAVIO_WARNING_FLAGS -Werror)
endif()

if(ENABLE_SANITIZERS)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# kavio_target_defaults(<target>): warnings and the common Qt defines for one of our own targets.
function(kavio_target_defaults target)
    target_compile_options(${target} PRIVATE ${KAVIO_WARNING_FLAGS})
    target_compile_definitions(${target} PRIVATE QT_DEPRECATED_WARNINGS
                                                 QT_NO_FOREACH)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# kavio_add_subdirectories(): adds every direct sub-folder that has a CMakeLists.txt, in name order,
# so that parallel work on separate folders needs no edits of the parent list.
function(kavio_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# kavio_add_test(NAME <name> LABEL <unit|gui|e2e|fuzz> SOURCES <files...> [LIBS <targets...>]
#                [TIMEOUT <s>] [ENV <VAR=value...>])
# One QtTest executable, registered with CTest under its label. Every test gets its own empty
# HOME and XDG folders below the build tree, so no test ever touches a user's real data.
# unit tests run on the offscreen platform; gui and e2e tests use the display the test run provides
# (`./kavio test` starts Xvfb when there is none).
function(kavio_add_test)
    cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    kavio_target_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE Qt5::Test ${T_LIBS})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set(home "${CMAKE_BINARY_DIR}/testhome/${T_NAME}")
    set(env "HOME=${home}" "XDG_DATA_HOME=${home}/.local/share" "XDG_CONFIG_HOME=${home}/.config"
            "XDG_CACHE_HOME=${home}/.cache" "XDG_RUNTIME_DIR=${home}/.runtime"
            "KAVIO_BIN_DIR=${KAVIO_OUTPUT_DIR}" "KAVIO_SOURCE_DIR=${CMAKE_SOURCE_DIR}" ${T_ENV})
    if(T_LABEL STREQUAL "unit")
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(ENABLE_SANITIZERS)
        # The web engine, fontconfig and dbus keep allocations until exit that LeakSanitizer reports
        # as leaks; our own leaks are caught by the unit tests, which keep leak detection on.
        if(T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "e2e")
            list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
        endif()
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
    file(MAKE_DIRECTORY "${home}/.runtime")
endfunction()

# kavio_include_root(<out_var> <folder> [<include path>])
# An include root in the build tree that holds one entry only: a link named like <folder> (or the
# given include path, such as "swplay/wire") that points at it. A target that adds this root sees "<folder name>/x.h" and nothing of the folders
# beside it, so a header of a target it does not link fails to compile: the dependency table of
# docs/architecture.md is checked by the build. Where links cannot be made, the folder's parent
# is the root (everything compiles, nothing is checked).
function(kavio_include_root out folder)
    get_filename_component(name "${folder}" NAME)
    if(ARGC GREATER 2)
        set(name "${ARGV2}")
    endif()
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${folder}")
    string(REPLACE "/" "_" key "${rel}")
    set(root "${CMAKE_BINARY_DIR}/include_roots/${key}")
    get_filename_component(link_dir "${root}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${link_dir}")
    file(REMOVE "${root}/${name}")
    file(CREATE_LINK "${folder}" "${root}/${name}" RESULT result SYMBOLIC)
    if(NOT result EQUAL 0)
        message(WARNING "No link for ${folder} (${result}); its dependents are not checked")
        string(REGEX REPLACE "/${name}$" "" root "${folder}")
    endif()
    set(${out} "${root}" PARENT_SCOPE)
endfunction()

# kavio_add_folder_library(<target> [LIBS <public deps...>])
# A static library of every .cpp/.h file in the current folder. Files ending in _linux, _win or
# _mac are taken only on that operating system (the platform layer's one-file-per-system rule).
# Headers are included as "folder/name.h" through the folder's own include root (kavio_include_root).
function(kavio_add_folder_library target)
    cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    if(NOT WIN32)
        list(FILTER srcs EXCLUDE REGEX "_win\\.(cpp|h)$")
    endif()
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        list(FILTER srcs EXCLUDE REGEX "_linux\\.(cpp|h)$")
    endif()
    if(NOT APPLE)
        list(FILTER srcs EXCLUDE REGEX "_mac\\.(cpp|h|mm)$")
    endif()
    kavio_include_root(root "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT srcs)
        # A folder that a later change fills: an interface target keeps its dependents linkable.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${root}")
        target_link_libraries(${target} INTERFACE ${L_LIBS})
        return()
    endif()
    add_library(${target} STATIC ${srcs})
    kavio_target_defaults(${target})
    target_include_directories(${target} PUBLIC "${root}")
    target_link_libraries(${target} PUBLIC ${L_LIBS})
endfunction()
