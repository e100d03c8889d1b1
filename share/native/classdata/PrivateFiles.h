#pragma once

#include <optional>
#include <string>

#include "tstrings.h"

// What keeps a user's class-data archives out of other users' reach: the
// directory that holds them is the user's own, and every file the launcher
// puts there is created new, never through a link. The checks are one
// definition per platform (linux/native/classdata/LinuxPrivateFiles.cpp,
// windows/native/classdata/WinPrivateFiles.cpp); none throws.
namespace PrivateFiles {

// Why dir cannot hold this user's archives, or nullopt when it can. On
// Linux the directory and each parent up to / must belong to the user or
// root and be writable by nobody else (a sticky directory of root's such as
// /tmp may be a parent), a link among them belonging to the user or root;
// on Windows none of them may be a reparse point
// (a link or junction) and each must be owned by the user, up to the first
// owned by the system or the administrators. A directory not made yet is
// judged by its nearest existing parent.
std::optional<NativeString> distrust(const NativeString& dir);

// Makes dir and its missing parents (private to the user) and checks it
// again, now that it is there; true when it is and can be trusted.
bool makeTrustedDirectory(const NativeString& dir);

// Creates the file new with the bytes, readable and writable by the user
// alone; never through a link, never over anything that is there. Nothing
// is left at path when it fails.
bool createExclusive(const NativeString& path, const std::string& bytes);

} // namespace PrivateFiles
