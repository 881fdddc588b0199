// Where the program lives, the folder separator, and the window scale.
#pragma once

#include <string>

#include "Os.h"

namespace kit {

using os::kPathSeparator;

// The folder of the running executable, ending with the separator. Falls back
// to the current folder when the system cannot tell.
std::string executableDir();

// The application's scale in percent for a screen of this size and a window
// designed at that size: min(width / design width, height / design height)
// x 100, keeping the fraction. A screen that reports no size (0 or less)
// gets 100, so nothing is shrunk to nothing.
double scaleFor(int screenWidth, int screenHeight, int designWidth, int designHeight);

}  // namespace kit
