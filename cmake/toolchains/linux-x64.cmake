# The Linux launcher for x86_64 (glibc 2.28 or later). Built on an x86_64
# host, so its tests run directly.
set(HALYARD_ZIG_TARGET x86_64-linux-gnu.2.28)
include("${CMAKE_CURRENT_LIST_DIR}/zig-linux.cmake")
