# cmake -DSOURCE_DIR=<this folder> -DBINARY_DIR=<build folder> [-DKAVIO_WERROR=ON] -P run.cmake
# Configures (once) and builds the Windows compile check with the MinGW-w64 toolchain; fails with
# the compiler's output when anything does not compile or link.
foreach(var SOURCE_DIR BINARY_DIR)
    if(NOT ${var})
        message(FATAL_ERROR "run.cmake needs -D${var}=...")
    endif()
endforeach()
if(NOT KAVIO_WERROR)
    set(KAVIO_WERROR OFF)
endif()
if(NOT EXISTS "${BINARY_DIR}/CMakeCache.txt")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}"
                            "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/../mingw-w64-x86_64.cmake"
                            -DCMAKE_BUILD_TYPE=Release "-DKAVIO_WERROR=${KAVIO_WERROR}"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        file(REMOVE "${BINARY_DIR}/CMakeCache.txt")
        message(FATAL_ERROR "configuring the Windows compile check failed")
    endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --parallel 2 RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the streaming library does not compile for Windows (see above)")
endif()
