# Cross toolchain for the macOS library, built on Linux with LLVM 14 and no
# Apple SDK. Headers and link stubs come from macos/sdk-stubs, which serves as
# the SDK root for both the compiler and the linker.
#
# The default target is x86_64, macOS 10.7. macos/CMakeLists.txt builds the
# arm64 slice in the same configure with its own -target.

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRESSEL_MACOS_TRIPLE x86_64-apple-macos10.7)

find_program(CMAKE_C_COMPILER NAMES clang-14 REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 REQUIRED)
find_program(CMAKE_OBJC_COMPILER NAMES clang-14 REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${TRESSEL_MACOS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TRESSEL_MACOS_TRIPLE})
set(CMAKE_OBJC_COMPILER_TARGET ${TRESSEL_MACOS_TRIPLE})

# macos/CMakeLists.txt links with ld64.lld directly (not through the clang
# driver, which would look for Apple's ld and compiler runtime).
find_program(CMAKE_LINKER NAMES ld64.lld-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool-14 REQUIRED)

get_filename_component(_tressel_stubs "${CMAKE_CURRENT_LIST_DIR}/../macos/sdk-stubs" ABSOLUTE)
set(CMAKE_OSX_SYSROOT "${_tressel_stubs}" CACHE PATH "SDK root (link and header stubs)")
# Architecture and minimum version come from the target triple above.
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")

# No Apple linker for test programs; check the compilers by compiling only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH "${_tressel_stubs}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
