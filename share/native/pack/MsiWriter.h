#pragma once

#include <memory>
#include <string>

#include "FormatWriter.h"

namespace pack {

// The Windows installer: a WiX-style source for the whole image, compiled
// by msitools' wixl, with the summary finished by msibuild (ARM64 template,
// a package code derived from the inputs). Per user by default (no
// elevation; %LOCALAPPDATA%\Programs\<name>), per machine with
// PackageInfo::perMachine (Program Files); a Start-menu shortcut, an
// Add/Remove Programs entry, the file associations, and a major upgrade
// keyed on the identifier's upgrade code (MsiIdentity.h).
std::unique_ptr<FormatWriter> makeMsiWriter();

// Throws PackError unless version is what Windows Installer compares: 1 to
// 4 numeric fields, the first two at most 255, the third at most 65535.
void checkMsiVersion(const std::string& version);

} // namespace pack
