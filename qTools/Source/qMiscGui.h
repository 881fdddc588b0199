// The small helpers of the library that need the window kit: a printed
// picture of a form and typing into the focused edit.
#pragma once

#include "platform/core/Value.h"

namespace kit {
class Form;
}

namespace qtools {

// Prints a picture of the form (from 10 pixels left of and 25 above its
// client area, as large as the form), or of the whole screen without one,
// landscape, through the print preview.
void HARDCOPY(kit::Form* oForm = nullptr);

// Types into the focused edit: a text character by character, a number as
// one character code, a list element by element (other kinds are skipped).
// The characters are posted: they arrive once the caller is back in the
// message loop. Nothing happens when the focus is not on an edit.
void __KEYBOARD(const kit::Value& xValue);

}  // namespace qtools
