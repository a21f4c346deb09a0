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
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The distribution's hardening: checked string and memory functions (optimised builds only),
    # stack protection, read-only relocations bound at start and position-independent executables.
    add_compile_options(-fstack-protector-strong $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro,-z,now)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(CheckPIESupported)
    check_pie_supported()
    # Debug information for the separate debug-symbol package, with the source and build folders
    # written as "." so that no machine path ends up in a binary.
    add_compile_options(-g $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>
                        $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>)
    add_link_options(LINKER:--build-id=sha1)
endif()

# kavio_target_defaults(<target>): warnings and the common Qt defines for one of our own targets.
function(kavio_target_defaults target)
    target_compile_options(${target} PRIVATE ${KAVIO_WARNING_FLAGS})
    target_compile_definitions(${target} PRIVATE QT_DEPRECATED_WARNINGS
                                                 QT_NO_FOREACH)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()

# kavio_check_listed(<files...>): a configure error for every .cpp or .h file of the current
# folder that is not among <files>, so a file left out of the build is never passed over in
# silence. The check runs again at every build.
function(kavio_check_listed)
    file(GLOB present CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    foreach(file IN LISTS present)
        if(NOT file IN_LIST ARGN)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is not in the sources that "
                                "${CMAKE_CURRENT_LIST_FILE} lists: add it there, or remove the file")
        endif()
    endforeach()
endfunction()

# kavio_add_subdirectories(<folders...>): adds the named sub-folders in the order given; a
# configure error for a sub-folder with a CMakeLists.txt that is not named.
function(kavio_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    foreach(child IN LISTS children)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt" AND NOT child IN_LIST ARGN)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${child} has a CMakeLists.txt but "
                                "${CMAKE_CURRENT_LIST_FILE} does not add it: name it there")
        endif()
    endforeach()
    foreach(child IN LISTS ARGN)
        add_subdirectory(${child})
    endforeach()
endfunction()

# kavio_add_test(NAME <name> LABEL <unit|gui|e2e|fuzz> SOURCES <files...> [LIBS <targets...>]
#                [TIMEOUT <s>] [ENV <VAR=value...>] [WEBENGINE])
# One QtTest executable, registered with CTest under its label. Every test gets its own empty
# HOME and XDG folders below the build tree, so no test ever touches a user's real data.
# unit tests run on the offscreen platform; gui and e2e tests each run on an X server of their own
# (tests/support/privatedisplay.sh), so tests side by side share no keyboard focus or clipboard.
# WEBENGINE marks a test that runs the web engine in its own process or in a client it starts;
# linking one of the web targets implies it.
function(kavio_add_test)
    cmake_parse_arguments(T "WEBENGINE" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    kavio_target_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE Qt::Test ${T_LIBS})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    if(T_LABEL STREQUAL "gui" OR T_LABEL STREQUAL "e2e")
        add_test(NAME ${T_NAME} COMMAND "${CMAKE_SOURCE_DIR}/tests/support/privatedisplay.sh" $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set(home "${CMAKE_BINARY_DIR}/testhome/${T_NAME}")
    set(env "HOME=${home}" "XDG_DATA_HOME=${home}/.local/share" "XDG_CONFIG_HOME=${home}/.config"
            "XDG_CACHE_HOME=${home}/.cache" "XDG_RUNTIME_DIR=${home}/.runtime"
            "KAVIO_BIN_DIR=${KAVIO_OUTPUT_DIR}" "KAVIO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "KAVIO_DEV_SIGNING_KEY=${KAVIO_DEV_SIGNING_KEY}" ${T_ENV})
    if(T_LABEL STREQUAL "unit")
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    if(ENABLE_SANITIZERS)
        # Leak checking is on in every test process and in the local cloud that tests start
        # (DevCloudProcess turns it on for its child). The suppressions name only third-party
        # libraries that keep their objects until exit; full stacks on allocation let a
        # suppression see the library that allocated. The web engine is the one exception: it
        # leaves allocations from modules it has unloaded, which no suppression can name, and the
        # slow unwinder stalls its threads, so its processes run without leak checking.
        foreach(lib IN ITEMS kavio_web kavio_mainwindow kavio_webtestsupport Qt::WebEngineWidgets)
            if(lib IN_LIST T_LIBS)
                set(T_WEBENGINE ON)
            endif()
        endforeach()
        if(T_WEBENGINE)
            list(APPEND env "ASAN_OPTIONS=detect_leaks=0")
        else()
            list(APPEND env "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0")
        endif()
        list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
                        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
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

# kavio_add_folder_library(<target> SOURCES <files...> [LIBS <public deps...>])
# A static library of the listed .cpp/.h files of the current folder (kavio_check_listed holds
# the list complete). Files ending in _linux, _win or _mac are compiled only on that operating
# system (the platform layer's one-file-per-system rule). Headers are included as
# "folder/name.h" through the folder's own include root (kavio_include_root). A folder without
# sources gives an interface target, so its dependents stay linkable.
function(kavio_add_folder_library target)
    cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
    kavio_check_listed(${L_SOURCES})
    set(srcs ${L_SOURCES})
    if(NOT WIN32)
        list(FILTER srcs EXCLUDE REGEX "_win\\.(cpp|h)$")
    endif()
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
        list(FILTER srcs EXCLUDE REGEX "_linux\\.(cpp|h)$")
    endif()
    if(NOT APPLE)
        list(FILTER srcs EXCLUDE REGEX "_mac\\.(cpp|h|mm)$")
    endif()
    # One file per toolkit beside a common header: only the chosen Qt's is built (cmake/KavioQt.cmake).
    if(NOT KAVIO_QT STREQUAL "5")
        list(FILTER srcs EXCLUDE REGEX "_qt5\\.(cpp|h)$")
    endif()
    if(NOT KAVIO_QT STREQUAL "6")
        list(FILTER srcs EXCLUDE REGEX "_qt6\\.(cpp|h)$")
    endif()
    kavio_include_root(root "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT srcs)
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
