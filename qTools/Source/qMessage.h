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

#include "platform/gui/GuiTypes.h"
#include "platform/core/Value.h"

namespace kit {
class Control;
class Form;
class ProgressBar;
}  // namespace kit
#include "platform/core/Value.h"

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

// One option out of a drop-down list, for lists too long for a row of
// buttons: the layout, defaults and trimming of MSGOPTIONS, with accept and
// cancel buttons under the list. The 1-based position of the option chosen
// when accepted, 0 when cancelled or closed. nDefaultOption and nSeconds
// have no effect (the list starts on its first option).
int MSGOPTIONSLIST(kit::Array aOptions, std::optional<std::string> cText = std::nullopt,
                   std::optional<std::string> cTitle = std::nullopt,
                   const std::string& cImage = "", int nDefaultOption = 1, double nSeconds = 0,
                   int nColor = 1);

// The rows of aItems (a list of lists, or of single values) in a browse,
// on a private copy whose rows end in a hidden identity: their position in
// aItems, or with lRecNo the row's own last value. Accept returns the
// current row's identity; a double click its place in the list as shown
// (sorted by a heading or not); cancel, Escape and the close box 0. No
// rows, or aItems not a list: a stop message and 0. lPrint has no effect.
kit::Value MSGARRAY(const kit::Value& aItems, const std::vector<std::string>& aHeads = {},
                    const std::string& cText = "",
                    std::optional<std::string> cTitle = std::nullopt, bool lCancel = false,
                    bool lPrint = true, bool lFilterBar = false, bool lRecNo = false);

// Asks for one value in an editor of its kind (text, number through the
// mask cPicture, date, logical as a check box), or for one of aCombo. On
// acceptance uVar receives the new value (with aCombo the chosen text, or
// its position when lPassword); otherwise it is untouched. For a text,
// lPassword hides the typing, "@!" in cPicture makes it upper case and it
// takes at most as many characters as uVar has. Another kind of value gets
// the information message "No se puede editar un valor de tipo X" and false
// without the dialog.
bool MSGEDIT(std::optional<std::string> cTitle, std::optional<std::string> cText,
             kit::Value& uVar, const std::string& cImage = "", bool lPassword = false,
             bool lNoCancel = false, std::optional<std::string> cPicture = std::nullopt,
             std::optional<kit::Array> aCombo = std::nullopt);

// Asks for a date range; on acceptance both values receive the editors'
// dates (no check of their order). False when cancelled or closed.
bool MSGDATE(std::optional<std::string> cText, std::optional<std::string> cTitle,
             kit::Value& uVarIni, kit::Value& uVarFin,
             std::optional<std::string> cTextIni = std::nullopt,
             std::optional<std::string> cTextFin = std::nullopt, const std::string& cImage = "",
             bool lNoCancel = false);

// The wait window (one at a time): WAITON opens it with a title band and a
// text, and returns its progress bar (range 0 to nTotalValue) when a total
// is given; WAITSAY changes the text (a failure, such as a window already
// closed, is only logged); WAITOFF closes it. The form that was active is
// disabled meanwhile, and the application is busy.
kit::ProgressBar* WAITON(std::optional<std::string> cTitle = std::nullopt,
                         const std::string& cText = "",
                         std::optional<double> nTotalValue = std::nullopt);
void WAITSAY(const std::string& cText = "");
void WAITOFF();
// The open wait window, or null (for the tests).
kit::Form* WAITFORM();

// A small note beside a control, kept inside the screen, closed by a click,
// Escape or Enter, or by itself after nSeconds. Returns when it is closed.
void MSGTOOLTIP(kit::Control* oSender, const std::string& cText = "",
                const std::string& cTitle = "", kit::Color nColor = kit::clYellow,
                double nSeconds = 5);

// Files moved (nAction 1), copied (2), deleted (3) or renamed (4) with a
// progress window that can abort. Sources and targets: a text or a list of
// texts; a target folder receives the sources under their names. Copies go
// beside their targets and are renamed over them once complete; a move
// deletes each source only after its copy is complete. True only when
// every file was done; false on failure or abort. lAlarm true keeps failures
// silent (otherwise a message tells them). lOkToAll false asks before each
// existing file is replaced (yes, yes to all, no skips it, cancel aborts);
// true replaces them without asking.
bool MSGFILEOPR(int nAction, const kit::Value& aFilesFrom, const kit::Value& aFilesTarget,
                const std::string& cTitle = "", bool lFilesOnly = true, bool lOkToAll = true,
                bool lAlarm = false);
bool MSGMOVE(const kit::Value& aFilesFrom, const kit::Value& aFilesTarget,
             const std::string& cTitle = "", bool lFilesOnly = true, bool lOkToAll = true,
             bool lAlarm = false);
bool MSGCOPY(const kit::Value& aFilesFrom, const kit::Value& aFilesTarget,
             const std::string& cTitle = "", bool lFilesOnly = true, bool lOkToAll = true,
             bool lAlarm = false);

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
