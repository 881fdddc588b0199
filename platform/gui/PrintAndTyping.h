// What the library's screen helpers ask of the desktop: a printed picture
// of a form, and keys typed into the focused edit.
#pragma once

#include <vector>

namespace kit {

class Form;

// Prints a picture of the form (from 10 pixels left of and 25 above its
// client area, as large as the form), or of the whole screen without one,
// landscape, through the print preview.
void printFormPicture(Form* form);

// Posts the character codes (Windows-1252 below 256, else UTF-16 units) as
// key presses to the focused edit; they arrive once the caller is back in
// the message loop. False, and nothing posted, when no edit has the focus.
bool typeIntoFocusedEdit(const std::vector<int>& codes);

}  // namespace kit
