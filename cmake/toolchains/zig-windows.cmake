# Common part of the Zig cross toolchains for Windows. Include it after
# setting HALYARD_ZIG_TARGET (a Zig target triple such as x86_64-windows-gnu).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

set(_zig_tools "${CMAKE_CURRENT_LIST_DIR}/../zig")
set(CMAKE_C_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-cc")
set(CMAKE_CXX_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-c++")
set(CMAKE_AR "${_zig_tools}/${HALYARD_ZIG_TARGET}-ar" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${_zig_tools}/${HALYARD_ZIG_TARGET}-ranlib" CACHE FILEPATH "" FORCE)
set(CMAKE_RC_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-windres")
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/zig-release-flags.cmake")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
