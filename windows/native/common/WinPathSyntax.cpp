#include "PathSyntax.h"

namespace PathSyntax {

const wchar_t separator = L'\\';
// Windows accepts the slash as a separator as well.
const wchar_t* const separators = L"\\/";
const wchar_t listSeparator = L';';

const bool executableNameHasExtension = true;

} // namespace PathSyntax
