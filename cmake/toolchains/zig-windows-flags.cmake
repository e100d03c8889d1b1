# Default flags of the Zig builds for Windows, read through
# CMAKE_USER_MAKE_RULES_OVERRIDE after CMake's own defaults for the compiler.
# The Release flags are chosen by the size of the ARM64 halyard.exe (README,
# "Executable size"); with -O3 it was 496 KiB:
# -Os: 316 KiB. On the link line Zig 0.14.0-dev.2456 then builds its libc++
#   for size as well and links stripped, so the linker also drops unreferenced
#   sections (at -O2/-O3 it keeps them for the debug information). -Oz gives
#   the same bytes: Zig hands it to clang as -Os.
# -flto: 254 KiB; inlines and drops code across our sources and libc++.
#   Thin LTO gives the same size.
# Left out: -ffunction-sections -fdata-sections with --gc-sections and -s,
# which change nothing once -Os and -flto are on.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE_INIT "-Os -flto -DNDEBUG")
endforeach()
