#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pack {

// What halyard-pack reads from the headers of a runtime's libraries: the
// machine a PE or ELF file is built for, and the shared libraries an ELF
// file asks the dynamic loader for.

// The PE machine (0x8664, 0xAA64, ...) or the ELF e_machine (62, 183, ...);
// nothing when the file is neither. Throws PackError when it cannot be read.
std::optional<unsigned> binaryMachine(const std::filesystem::path& file);

// "x86-64", "ARM64", ...; a number in hex for one this tool does not know.
std::string machineName(unsigned machine);

bool isElfFile(const std::filesystem::path& file);

// The DT_NEEDED entries of an ELF file ("libX11.so.6"), in their order.
// Throws PackError for a file that is not a readable little-endian ELF file.
std::vector<std::string> elfNeeded(const std::filesystem::path& file);

} // namespace pack
