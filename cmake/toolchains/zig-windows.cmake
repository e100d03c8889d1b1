# Common part of the Zig cross toolchains for Windows. Include it after
# setting HALYARD_ZIG_TARGET (a Zig target triple such as x86_64-windows-gnu).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

include("${CMAKE_CURRENT_LIST_DIR}/zig-compilers.cmake")
set(CMAKE_RC_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-windres")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
