# The launcher's layers, one static library each, with their sources listed:
#   halyard_core     the platform-neutral core (share/native): no platform
#                    header, builds for every platform
#   halyard_windows  the Windows layer (windows/native)
#   halyard_linux    the Linux layer (linux/native/common)
# halyard_platform names the layer of this build. The core declares what it
# asks of its platform (SysInfo.h, Dll.h, Paths.h, PathSyntax.h,
# PlatformText.h, Logging.h) and links the layer that defines it, so a
# program, a test or a benchmark links halyard_platform and gets both.

set(HALYARD_DIST_DIR "" CACHE PATH "Where the build copies the deliverables (empty: no copy)")

# Copies a deliverable to HALYARD_DIST_DIR/<file name> through the target
# <target>_dist, part of every build: the copy is made again whenever the
# deliverable changes or the copy is gone.
function(halyard_copy_to_dist target file_name)
  if(NOT HALYARD_DIST_DIR)
    return()
  endif()
  set(copy "${HALYARD_DIST_DIR}/${file_name}")
  add_custom_command(OUTPUT "${copy}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${HALYARD_DIST_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${target}>" "${copy}"
    DEPENDS ${target}
    VERBATIM)
  add_custom_target(${target}_dist ALL DEPENDS "${copy}")
endfunction()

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
  option(HALYARD_SANITIZE "Build the core, the Linux layer and their tests with ASan and UBSan" OFF)
  if(HALYARD_SANITIZE)
    set(HALYARD_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(halyard_options INTERFACE ${HALYARD_SANITIZER_FLAGS})
    target_link_options(halyard_options INTERFACE ${HALYARD_SANITIZER_FLAGS})
  endif()
endif()

set(_src "${CMAKE_SOURCE_DIR}")
set(HALYARD_CORE_SOURCES
  "${_src}/share/native/common/Dll.cpp"
  "${_src}/share/native/common/Errors.cpp"
  "${_src}/share/native/common/FileSystem.cpp"
  "${_src}/share/native/common/LogAppenders.cpp"
  "${_src}/share/native/common/Logging.cpp"
  "${_src}/share/native/common/Paths.cpp"
  "${_src}/share/native/common/ScopeTracer.cpp"
  "${_src}/share/native/common/app.cpp"
  "${_src}/share/native/common/tstrings.cpp"
  "${_src}/share/native/applauncher/AppLauncher.cpp"
  "${_src}/share/native/applauncher/CfgFile.cpp"
  "${_src}/share/native/applauncher/ImageLayout.cpp"
  "${_src}/share/native/applauncher/JliCalls.cpp"
  "${_src}/share/native/applauncher/JvmLauncher.cpp"
  "${_src}/share/native/applauncher/LaunchData.cpp"
  "${_src}/share/native/applauncher/MacroSubstitution.cpp"
  "${_src}/share/native/applauncher/PackageFile.cpp"
  "${_src}/share/native/applauncher/TextLineReader.cpp")
# The class-data archives (app.cds=auto): a library of their own between the
# launch core, which asks them one question per start, and common/.
set(HALYARD_CLASSDATA_SOURCES
  "${_src}/share/native/classdata/ArchiveKey.cpp"
  "${_src}/share/native/classdata/ArchiveMechanism.cpp"
  "${_src}/share/native/classdata/ArchiveSafety.cpp"
  "${_src}/share/native/classdata/ArchiveStore.cpp"
  "${_src}/share/native/classdata/ClassDataArchive.cpp"
  "${_src}/share/native/classdata/Fnv1a64.cpp"
  "${_src}/share/native/classdata/PrivateFiles.cpp"
  "${_src}/share/native/classdata/RuntimeRelease.cpp")
# The launcher's version, for the core (part of every class-data archive's
# key: a new launcher makes new archives).
configure_file("${_src}/share/native/applauncher/LauncherVersion.h.in"
  "${CMAKE_BINARY_DIR}/generated/LauncherVersion.h" @ONLY)
set(HALYARD_CORE_INCLUDES "${_src}/share/native/common" "${_src}/share/native/applauncher"
  "${CMAKE_BINARY_DIR}/generated")
set(HALYARD_CLASSDATA_INCLUDES "${_src}/share/native/classdata")

set(HALYARD_WINDOWS_SOURCES
  "${_src}/windows/native/common/Executor.cpp"
  "${_src}/windows/native/common/ChildOutput.cpp"
  "${_src}/windows/native/common/ErrorBox.cpp"
  "${_src}/windows/native/common/LastErrorGuiLogAppender.cpp"
  "${_src}/windows/native/common/UnreadStandardStreams.cpp"
  "${_src}/windows/native/common/WinAppLaunch.cpp"
  "${_src}/windows/native/common/WinConsole.cpp"
  "${_src}/windows/native/common/WinDll.cpp"
  "${_src}/windows/native/common/WinErrorHandling.cpp"
  "${_src}/windows/native/common/WinFileSystem.cpp"
  "${_src}/windows/native/common/WinFileUtils.cpp"
  "${_src}/windows/native/common/WinLogEvent.cpp"
  "${_src}/windows/native/common/WinPathSyntax.cpp"
  "${_src}/windows/native/common/WinPlatformText.cpp"
  "${_src}/windows/native/common/WinRuntimeFiles.cpp"
  "${_src}/windows/native/common/WinSysInfo.cpp"
  "${_src}/windows/native/applauncher/RunExecutorWithMsgLoop.cpp"
  "${_src}/windows/native/classdata/WinArchiveBuilderProcess.cpp"
  "${_src}/windows/native/classdata/WinArchiveBuildLock.cpp"
  "${_src}/windows/native/classdata/WinPrivateFiles.cpp")
set(HALYARD_WINDOWS_INCLUDES "${_src}/windows/native/common" "${_src}/windows/native/applauncher")

set(HALYARD_LINUX_SOURCES
  "${_src}/linux/native/common/LinuxDll.cpp"
  "${_src}/linux/native/common/LinuxFileSystem.cpp"
  "${_src}/linux/native/common/LinuxFileUtils.cpp"
  "${_src}/linux/native/common/LinuxLogEvent.cpp"
  "${_src}/linux/native/common/LinuxPathSyntax.cpp"
  "${_src}/linux/native/common/LinuxPlatformText.cpp"
  "${_src}/linux/native/common/LinuxRuntimeFiles.cpp"
  "${_src}/linux/native/common/LinuxSysInfo.cpp"
  "${_src}/linux/native/classdata/LinuxArchiveBuilderProcess.cpp"
  "${_src}/linux/native/classdata/LinuxArchiveBuildLock.cpp"
  "${_src}/linux/native/classdata/LinuxPrivateFiles.cpp")
set(HALYARD_LINUX_INCLUDES "${_src}/linux/native/common")

add_library(halyard_classdata STATIC ${HALYARD_CLASSDATA_SOURCES})
target_include_directories(halyard_classdata PUBLIC ${HALYARD_CLASSDATA_INCLUDES}
  "${_src}/share/native/common" "${CMAKE_BINARY_DIR}/generated")
target_link_libraries(halyard_classdata PUBLIC halyard_options)

add_library(halyard_core STATIC ${HALYARD_CORE_SOURCES})
target_include_directories(halyard_core PUBLIC ${HALYARD_CORE_INCLUDES})
target_link_libraries(halyard_core PUBLIC halyard_options halyard_classdata)

if(WIN32)
  set(HALYARD_PLATFORM windows)
  add_library(halyard_windows STATIC ${HALYARD_WINDOWS_SOURCES})
  target_include_directories(halyard_windows PUBLIC ${HALYARD_WINDOWS_INCLUDES})
  target_link_libraries(halyard_windows PUBLIC halyard_core user32 advapi32 kernel32)
  set(HALYARD_PLATFORM_SOURCES ${HALYARD_WINDOWS_SOURCES})
  set(HALYARD_PLATFORM_INCLUDES ${HALYARD_WINDOWS_INCLUDES})
else()
  set(HALYARD_PLATFORM linux)
  add_library(halyard_linux STATIC ${HALYARD_LINUX_SOURCES})
  target_include_directories(halyard_linux PUBLIC ${HALYARD_LINUX_INCLUDES})
  target_link_libraries(halyard_linux PUBLIC halyard_core ${CMAKE_DL_LIBS})
  set(HALYARD_PLATFORM_SOURCES ${HALYARD_LINUX_SOURCES})
  set(HALYARD_PLATFORM_INCLUDES ${HALYARD_LINUX_INCLUDES})
endif()
# The core calls into the layer and the layer into the core: CMake repeats
# the two archives on a link line for linkers that read them once.
target_link_libraries(halyard_core INTERFACE halyard_${HALYARD_PLATFORM})
target_link_libraries(halyard_classdata INTERFACE halyard_${HALYARD_PLATFORM})
add_library(halyard_platform ALIAS halyard_${HALYARD_PLATFORM})
