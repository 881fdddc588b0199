// qMessage: the library's message boxes and choice dialogs, built at run
// time from kit components, and two wrappers of the kit's native message box.
//
// Texts are Windows-1252 bytes. A parameter given as std::nullopt is absent
// and takes its default; an empty text is a text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GuiTypes.h"
#include "Value.h"

namespace qtools {

// One button "&Aceptar" under the message on a band of colour scheme 1
// (information), 2 (warning) or 3 (stop). 1 when it was pressed, 0 when the
// dialog was dismissed (Escape, close box).
int QMSGINFO(const std::string& cText, std::optional<std::string> cTitle = std::nullopt);
int QMSGWARNING(const std::string& cText, std::optional<std::string> cTitle = std::nullopt);
int QMSGSTOP(const std::string& cText, std::optional<std::string> cTitle = std::nullopt);
// "&Si" and "&No"; nDefButton 1 or 2. True only when "Si" was chosen.
bool QMSGYESNO(const std::string& cText, std::optional<std::string> cTitle = std::nullopt,
               int nDefButton = 1);

// One large button per option. The options are trimmed in the caller's list
// itself. The 1-based position of the chosen option (the first with its
// text), 0 when none was chosen. nSeconds > 0 chooses the default option by
// itself after that time. nColor picks the band's colour scheme.
int MSGOPTIONS(kit::Array aOptions, std::optional<std::string> cText = std::nullopt,
               std::optional<std::string> cTitle = std::nullopt, const std::string& cImage = "",
               int nDefaultOption = 1, double nSeconds = 0, int nColor = 1);

// The kit's native message box: button set nStyle (0 OK ... 6 Cancel, Try
// again, Continue), default button mbDefButton (0, 256, 512, 768), icon
// oIcon (an MB_ICON* number or a picture file), captions replacing the
// set's. True once the box has been shown and closed.
bool XMSGDLG(const std::string& cText, const std::string& cTitle, int nStyle = 0,
             int mbDefButton = 0, const kit::Value& oIcon = {},
             const std::vector<std::string>& aButtons = {});
// Three buttons captioned with the options; caption: the application's
// title when absent. nDefaultOption and nSeconds have no effect.
bool MSGCHOICES(const std::vector<std::string>& aOptions, const std::string& cText,
                std::optional<std::string> cTitle = std::nullopt, const std::string& cImage = "",
                int nDefaultOption = 1, double nSeconds = 0);

// ---- what the option dialogs share (also for the list and input dialogs)

// The default caption: the kit's warning caption for the user's locale.
std::string msgDefaultCaption();
// Fonts of the dialogs: the message and the option buttons.
kit::Font msgTextFont();
kit::Font msgButtonFont();

struct MsgColors {
  kit::Color text;
  kit::Color top;
  kit::Color bottom;
};
// Colour scheme 1 to 3 (others give 1).
MsgColors msgColors(int nColor);

// The message's display lines: cut at every CR LF and wrapped at 79
// columns after the last blank that fits; a CR LF at the very end starts no
// further line.
std::vector<std::string> msgLines(const std::string& text);

// How texts are measured: widths in the text and the button font, and h,
// the height of "B" in the text font.
struct MsgMeasure {
  std::function<double(const std::string&)> textWidth;
  std::function<double(const std::string&)> buttonWidth;
  double lineHeight = 0;
};
MsgMeasure msgMeasure();

// The sizes of the option dialog, in pixels.
struct MsgLayout {
  std::vector<std::string> lines;
  double textWidth = 0;    // T: width of the label of the image variant
  double textHeight = 0;   // H: height of the text band
  double formWidth = 0;    // FW
  double formHeight = 0;   // FH
  double buttonWidth = 0;  // Bw
  double rowWidth = 0;     // R
  int buttonLeft = 0;      // X: left edge of the first button
  double buttonTop = 0;    // Y: top edge of the button row
};
// options: already trimmed. workArea: the screen's work area.
MsgLayout msgOptionsLayout(const std::vector<std::string>& options, const std::string& text,
                           const std::string& caption, bool image, const MsgMeasure& measure,
                           const kit::Rect& workArea);

}  // namespace qtools
