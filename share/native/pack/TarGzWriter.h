#pragma once

#include <memory>

#include "FormatWriter.h"

namespace pack {

// A gzip-compressed tar archive of a Linux image, "<top>-<target>.tar.gz":
// the image under its top directory, owned by root, with links kept as
// links and pax records for names ustar cannot hold. The gzip stream is a
// series of members, each compressing a fixed-size piece of the tar stream
// on a core of its own; gzip reads such a series as one stream.
std::unique_ptr<FormatWriter> makeTarGzWriter();

} // namespace pack
