# The tools of every Zig toolchain file: the links in cmake/zig named after
# HALYARD_ZIG_TARGET (a Zig triple), and the Release flags chosen by size
# (zig-release-flags.cmake).
set(_zig_tools "${CMAKE_CURRENT_LIST_DIR}/../zig")
set(CMAKE_C_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-cc")
set(CMAKE_CXX_COMPILER "${_zig_tools}/${HALYARD_ZIG_TARGET}-c++")
set(CMAKE_AR "${_zig_tools}/${HALYARD_ZIG_TARGET}-ar" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${_zig_tools}/${HALYARD_ZIG_TARGET}-ranlib" CACHE FILEPATH "" FORCE)
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/zig-release-flags.cmake")
