// The platform-neutral part of PrivateFiles: making a trusted directory is
// the common walk that makes missing parents (each platform makes a new
// directory private to the user) and a second look once it is there, since
// another user may have made it first where others may create names.
#include "PrivateFiles.h"

#include "FileSystem.h"

namespace PrivateFiles {

bool makeTrustedDirectory(const NativeString& dir) {
    return !distrust(dir) && FileSystem::makeDirectories(dir) && !distrust(dir);
}

} // namespace PrivateFiles
