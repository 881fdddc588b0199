// What the dialog files of qMessage share (qMessage.cpp defines it): the
// option dialog's setup and form, which the list of options reuses, and the
// accept and cancel buttons of the list and input dialogs. Private to those
// files.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Value.h"
#include "qTools/Source/qMessage.h"

namespace kit {
class Control;
class Form;
class GlassButton;
}  // namespace kit

namespace qtools::msgdetail {

// Blanks (space, tab, CR, LF) removed at both ends.
std::string alltrim(const std::string& s);

// Whole pixels of a computed size.
inline int px(double v) { return static_cast<int>(std::lround(v)); }

// What MSGOPTIONS and MSGOPTIONSLIST share: the defaults, the trimming of
// the caller's options and the layout.
struct OptionsSetup {
  std::string text;
  std::string title;
  std::vector<std::string> options;
  bool image = false;
  MsgLayout layout;
};

OptionsSetup optionsSetup(kit::Array& aOptions, const std::optional<std::string>& cText,
                          const std::optional<std::string>& cTitle, const std::string& cImage);

// The form with its text band (or image and label), created; extraHeight
// is added below the layout's height.
void buildOptionsForm(kit::Form& form, const OptionsSetup& o, const std::string& cImage,
                      int nColor, const char* name, int extraHeight = 0);

// The accept (green) or cancel (red) glass button of the list and input
// dialogs, not yet created.
kit::GlassButton* styledButton(kit::Control* parent, const std::string& caption, bool accept,
                               int left, int top, int width, int height);

}  // namespace qtools::msgdetail
