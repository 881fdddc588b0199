// The look the library's dialogs share: a form with a dialog border centred
// on the screen, and a title band docked to the top of a form (a centred
// text on a vertical gradient, white on navy unless told otherwise).
//
//   kit::Form form(kit::Application().ActiveForm());
//   kit::CreateDialogForm(form, "MSGDATE", "Introduzca fechas", 320, 200);
//   kit::CreateTitleBand(&form, {.cText = "Ventas del periodo", .bounds = {0, 0, 320, 40},
//                                .oFont = kit::Font{"MS Sans Serif", 14}});
#pragma once

#include <optional>
#include <string>

#include "platform/gui/GuiTypes.h"

namespace kit {

class Banner;
class Control;
class Form;

// Gives the form its name, caption and size, a dialog border (fixed frame,
// caption and close box) and a place in the centre of the screen, and
// creates it.
void CreateDialogForm(Form& form, const std::string& cName, const std::string& cTitle, int nWidth,
                      int nHeight);

// What a title band shows and how.
struct TitleBand {
  std::string cText = {};
  Rect bounds = {};                  // design pixels; the band is docked to the top
  std::optional<Font> oFont = {};    // the parent's font when absent
  Color nClrText = clWhite;
  Color nClrPane = clActiveCaption;  // the top of the gradient
  Color nClrPaneEnd = clNavy;        // its bottom
  bool lBorder = true;               // a lowered edge around it
  bool lMultiLine = false;           // wraps at word boundaries
};

// Makes the band on the parent, created; the parent owns it.
Banner* CreateTitleBand(Control* parent, const TitleBand& band);

}  // namespace kit
