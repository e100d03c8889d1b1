# libdeflate, built from Debian's source (tools/setup-libdeflate unpacks it)
# for whatever this build targets: the Zig cross builds for linux-x64 and
# linux-arm64 cannot link the host's own copy. The archive writers compress
# whole buffers with it, so that every file or chunk is compressed on a
# core of its own.
#   halyard_libdeflate   static library; its header is <libdeflate.h>
set(HALYARD_LIBDEFLATE_VERSION 1.14)
set(HALYARD_LIBDEFLATE_SOURCE_DIR "/var/cache/halyard/src/libdeflate-${HALYARD_LIBDEFLATE_VERSION}"
    CACHE PATH "libdeflate's unpacked source (tools/setup-libdeflate)")

if(NOT EXISTS "${HALYARD_LIBDEFLATE_SOURCE_DIR}/libdeflate.h")
  message(FATAL_ERROR "libdeflate's source is not at ${HALYARD_LIBDEFLATE_SOURCE_DIR}: run tools/setup")
endif()

# Every lib/*.c, and each architecture's cpu_features.c, which compiles to
# nothing on the other architectures (as libdeflate's own Makefile does it).
file(GLOB _libdeflate_sources
  "${HALYARD_LIBDEFLATE_SOURCE_DIR}/lib/*.c"
  "${HALYARD_LIBDEFLATE_SOURCE_DIR}/lib/*/cpu_features.c")
add_library(halyard_libdeflate STATIC ${_libdeflate_sources})
target_include_directories(halyard_libdeflate SYSTEM PUBLIC "${HALYARD_LIBDEFLATE_SOURCE_DIR}")
# Not our code: its warnings are its maintainers' business.
target_compile_options(halyard_libdeflate PRIVATE -w)
target_compile_definitions(halyard_libdeflate PRIVATE _ANSI_SOURCE)
set_target_properties(halyard_libdeflate PROPERTIES
  C_VISIBILITY_PRESET hidden
  POSITION_INDEPENDENT_CODE ON)
