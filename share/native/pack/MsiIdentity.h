#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Sha1.h"

namespace pack {

// The identities an MSI carries, all derived from the manifest's
// identifier, so that every build of every version agrees on them without
// anything to remember between releases. Each is a name-based UUID
// (version 5, SHA-1) in halyard-pack's own namespace, written as Windows
// Installer wants a GUID: upper case, in braces.
using Uuid = std::array<std::uint8_t, 16>;

// RFC 4122 version 5: SHA-1 of the namespace's bytes and the name.
Uuid nameBasedUuid(const Uuid& nameSpace, const std::string& name);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string msiGuid(const Uuid& uuid);

// The product family: the same for every version, so that a newer package
// replaces an older one. This is the value a packager has to keep: it
// follows from the identifier alone.
std::string upgradeCode(const std::string& identifier);
// One product code per version (a major upgrade changes it).
std::string productCode(const std::string& identifier, const std::string& version);
// A component's GUID from the file's path in the image, the same in every
// version (Windows Installer's component rules), and different between a
// per-user and a per-machine package, whose files lie elsewhere.
std::string componentGuid(const std::string& identifier, bool perMachine,
                          const std::string& imagePath);
// The package code from a digest of everything that went into the package:
// the same inputs give the same package, other inputs another code.
std::string packageCode(const Sha1::Digest& inputs);

} // namespace pack
