# Default flags of the Zig builds (Windows and Linux), read through
# CMAKE_USER_MAKE_RULES_OVERRIDE after CMake's own defaults for the compiler.
# The Release flags are chosen by the size of the ARM64 halyard.exe (README,
# "Executable size"); the Linux launcher follows (x86_64: 729 KiB at -O3,
# 350 KiB with these). With CMake's -O3 the ARM64 exe is 494 KiB:
# -Os: 314 KiB. On the link line Zig 0.14.0-dev.2456 then builds its libc++
#   for size as well and links stripped, so the linker also drops unreferenced
#   sections (at -O2/-O3 it keeps them for the debug information). -Oz gives
#   the same bytes: Zig hands it to clang as -Os.
# -flto: 254 KiB; inlines and drops code across our sources and libc++.
#   Zig makes -flto=thin a full LTO (the same bytes). The unwinder stays out
#   of it (ZigUnwind.cmake).
# Left out: -ffunction-sections -fdata-sections with --gc-sections, which
# save nothing more under LTO (the unwinder takes them itself), and -s, which
# changes nothing once -Os strips.
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_RELEASE_INIT "-Os -flto -DNDEBUG")
endforeach()
