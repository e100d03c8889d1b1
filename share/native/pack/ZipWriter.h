#pragma once

#include <memory>

#include "FormatWriter.h"

namespace pack {

// A zip archive of a Windows image, "<top>-<target>.zip": the image under
// its top directory, every file deflated on a core of its own (stored when
// that does not make it smaller), zip64 where sizes or counts need it, and
// Unix modes in the entries so that unzip on Linux keeps the executable bits.
std::unique_ptr<FormatWriter> makeZipWriter();

} // namespace pack
