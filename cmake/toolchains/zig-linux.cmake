# Common part of the Zig toolchains for Linux. Include it after setting
# HALYARD_ZIG_TARGET (a Zig triple with a glibc version, such as
# x86_64-linux-gnu.2.28). Zig links its libc++ statically, and the glibc
# version in the triple is the oldest one the program asks for, so one
# binary runs on older distributions as well.
set(_zig_tools "${CMAKE_CURRENT_LIST_DIR}/../zig")
set(CMAKE_C_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-cc")
set(CMAKE_CXX_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-c++")
set(CMAKE_AR "${_zig_tools}/${HALYARD_ZIG_TARGET}-ar" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${_zig_tools}/${HALYARD_ZIG_TARGET}-ranlib" CACHE FILEPATH "" FORCE)
# Release flags chosen by size, as for Windows.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/zig-release-flags.cmake")
