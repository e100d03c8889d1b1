#include "PathSyntax.h"

namespace PathSyntax {

const wchar_t separator = L'/';
// A backslash is an ordinary character of a Linux file name.
const wchar_t* const separators = L"/";
const wchar_t listSeparator = L':';

const bool executableNameHasExtension = false;

} // namespace PathSyntax
