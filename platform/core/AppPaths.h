// Where the program lives, the folder separator, and the window scale.
#pragma once

#include <string>

#include "platform/core/Path.h"

namespace kit {

// The folder of the running executable in program text, ending with the
// separator. Falls back to the current folder when the system cannot tell. A
// folder whose name Windows-1252 cannot write is reported on the debug
// output, and its name then carries those characters as <U+XXXX> (no such
// folder exists: nothing is read or written in another one).
std::string executableDir();
// The running executable's full path in program text (its folder as
// executableDir gives it); "" when the system cannot tell.
std::string executableFile();

// The application's scale in percent for a screen of this size and a window
// designed at that size: min(width / design width, height / design height)
// x 100, keeping the fraction. A screen that reports no size (0 or less)
// gets 100, so nothing is shrunk to nothing.
double scaleFor(int screenWidth, int screenHeight, int designWidth, int designHeight);

}  // namespace kit
