/*
 * Streams a library into text as its path.
 */
#include "Dll.h"

tstrings::Builder& operator<<(tstrings::Builder& builder, const Dll& dll) {
    return builder << dll.path();
}

// The returned reference is valid only while the temporary builder lives.
tstrings::Builder& operator<<(tstrings::Builder&& builder, const Dll& dll) {
    return builder << dll.path();
}
