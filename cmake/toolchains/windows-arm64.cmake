# The release build.
set(HALYARD_ZIG_TARGET aarch64-windows-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/zig-windows.cmake")
