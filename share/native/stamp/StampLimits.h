#pragma once

#include <cstddef>

namespace stamp {

// What the tool takes, so that a small hostile input cannot make it use
// unbounded memory or write an unbounded file. The help text states them;
// a launcher is about 300 KB, its resources a few hundred.
namespace limits {
constexpr std::size_t mebibyte = std::size_t{1} << 20;
constexpr std::size_t launcherBytes = 64 * mebibyte;   // the input file
constexpr std::size_t resources = 4096;               // in the launcher
constexpr std::size_t resourceBytes = 64 * mebibyte;   // the data of its resources together
constexpr std::size_t outputBytes = 128 * mebibyte;    // the stamped file
constexpr std::size_t iconFileBytes = 32 * mebibyte;   // the .ico file
constexpr std::size_t iconImages = 128;
constexpr std::size_t iconImageBytes = 16 * mebibyte;  // its images together
} // namespace limits

} // namespace stamp
