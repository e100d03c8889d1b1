# The tested twin of the release build: same Zig, same libc++ and UCRT.
set(HALYARD_ZIG_TARGET x86_64-windows-gnu)
include("${CMAKE_CURRENT_LIST_DIR}/zig-windows.cmake")
