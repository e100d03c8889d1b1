# Linux host build of the platform-neutral core, for sanitizers and fuzzing.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
