# halyard_core: everything of the launcher except its entry point, so unit
# tests, benchmarks and the executable link the very same objects.

add_library(halyard_options INTERFACE)
target_compile_options(halyard_options INTERFACE -Wall -Wextra)

if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/ZigUnwind.cmake")
  target_compile_definitions(halyard_options INTERFACE
    UNICODE _UNICODE NOMINMAX)
  target_link_libraries(halyard_options INTERFACE halyard_unwind)

  # Windows test programs run under Wine in a prefix of this build tree.
  # The ARM64 build runs its tests only when HALYARD_EMULATOR names a runner
  # (tools/test-arm64 passes tools/arm64-wine); otherwise it checks only the
  # shape of the executable.
  if(NOT DEFINED HALYARD_EMULATOR AND HALYARD_ZIG_TARGET MATCHES "^x86_64")
    set(HALYARD_EMULATOR "${CMAKE_SOURCE_DIR}/tools/wine-run;--prefix;${CMAKE_BINARY_DIR}/wineprefix")
  endif()
  # What the Wine runners are told: the helper that keeps each session's
  # desktop open (test/wine); and for the ARM64 one, which shows a program
  # only the host directories bound into its root, the trees of this build,
  # which may lie anywhere (the deliverable in dist/ among them).
  set(_runner_env "")
  if(HALYARD_EMULATOR MATCHES "(wine-run|arm64-wine)(;|$)")
    list(APPEND _runner_env "HALYARD_DESKTOP_KEEPER=${CMAKE_BINARY_DIR}/bin/halyard_desktop_keeper.exe")
  endif()
  if(HALYARD_EMULATOR MATCHES "arm64-wine(;|$)")
    list(APPEND _runner_env
      "HALYARD_ARM64_BINDS=${CMAKE_SOURCE_DIR}:${CMAKE_BINARY_DIR}:${HALYARD_DIST_DIR}")
  endif()
  if(_runner_env)
    set(HALYARD_EMULATOR env ${_runner_env} ${HALYARD_EMULATOR})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${HALYARD_EMULATOR}")
else()
  option(HALYARD_SANITIZE "Build the host core and its tests with ASan and UBSan" ON)
  if(HALYARD_SANITIZE)
    set(HALYARD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(halyard_options INTERFACE ${HALYARD_SANITIZER_FLAGS})
    target_link_options(halyard_options INTERFACE ${HALYARD_SANITIZER_FLAGS})
  endif()
endif()

set(_src "${CMAKE_SOURCE_DIR}")
file(GLOB HALYARD_CORE_SOURCES CONFIGURE_DEPENDS
  "${_src}/share/native/common/*.cpp" "${_src}/share/native/applauncher/*.cpp")
set(HALYARD_CORE_INCLUDES "${_src}/share/native/common" "${_src}/share/native/applauncher")
if(WIN32)
  file(GLOB _platform CONFIGURE_DEPENDS
    "${_src}/windows/native/common/*.cpp" "${_src}/windows/native/applauncher/*.cpp")
  list(FILTER _platform EXCLUDE REGEX "/WinLauncher\\.cpp$")
  list(APPEND HALYARD_CORE_INCLUDES "${_src}/windows/native/common" "${_src}/windows/native/applauncher")
else()
  # POSIX stand-ins for the few platform calls of the neutral core.
  file(GLOB _platform CONFIGURE_DEPENDS "${_src}/test/host/*.cpp")
  list(APPEND HALYARD_CORE_INCLUDES "${_src}/test/host")
endif()
list(APPEND HALYARD_CORE_SOURCES ${_platform})

add_library(halyard_core STATIC ${HALYARD_CORE_SOURCES})
target_include_directories(halyard_core PUBLIC ${HALYARD_CORE_INCLUDES})
target_link_libraries(halyard_core PUBLIC halyard_options)
if(WIN32)
  target_link_libraries(halyard_core PUBLIC shell32 user32 kernel32)
else()
  target_link_libraries(halyard_core PUBLIC ${CMAKE_DL_LIBS})
endif()
