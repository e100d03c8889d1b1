#pragma once

#include "tstrings.h"

// The launcher's error box: a message box with the error icon. Returns when
// the user has closed it; a box that cannot be shown goes unnoticed.
void showErrorBox(const NativeString& text, const NativeString& caption);

// The caption of every error box: the executable's file name.
NativeString errorBoxCaption();
