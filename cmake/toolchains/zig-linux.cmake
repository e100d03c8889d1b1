# Common part of the Zig toolchains for Linux. Include it after setting
# HALYARD_ZIG_TARGET (a Zig triple with a glibc version, such as
# x86_64-linux-gnu.2.28). Zig links its libc++ statically, and the glibc
# version in the triple is the oldest one the program asks for, so one
# binary runs on older distributions as well.
include("${CMAKE_CURRENT_LIST_DIR}/zig-compilers.cmake")
