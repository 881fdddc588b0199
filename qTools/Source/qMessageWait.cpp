// qMessage's windows that tell rather than ask: the wait window (WAITON,
// WAITSAY, WAITOFF), the tooltip note (MSGTOOLTIP) and file operations with
// their progress window (MSGFILEOPR, MSGMOVE, MSGCOPY).
#include "qTools/Source/qMessage.h"

#include <algorithm>
#include <cmath>

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "platform/gui/Gui.h"
#include "qTools/Source/qMessageShared.h"

namespace qtools {

using msgdetail::alltrim;
using msgdetail::px;

// ---------------------------------------------------------------- wait window

namespace {

// The single wait window, kept in a function-local static that WAITON, WAITSAY, WAITOFF and
// WAITFORM all share; previous is the form disabled while it is shown.
struct WaitState {
  kit::Form* form = nullptr;
  kit::Form* previous = nullptr;
  kit::Banner* banner = nullptr;
  kit::Label* label = nullptr;
  bool labelMade = false;  // the label of the last wait window, even once closed
};

// The static is initialised on the first call.
WaitState& waitState() {
  static WaitState state;
  return state;
}

// A default-constructed font, used to measure the wait and tooltip texts.
kit::Font appFont() { return kit::Font{}; }

std::vector<std::string> trimmedLines(const std::string& text) {
  std::vector<std::string> lines = msgLines(text);
  for (std::string& l : lines) l = alltrim(l);
  return lines;
}

// The width rule of the wait window: 60 more for each line of a text of
// several lines, once for one line.
double linesWidth(double start, const std::vector<std::string>& lines, const std::string& text,
                  const kit::Font& font) {
  double W = start;
  if (lines.size() > 1) {
    for (const std::string& line : lines) W = std::max(W, kit::TextWidth(font, line)) + 60;
  } else {
    W = std::max(W, kit::TextWidth(font, text)) + 60;
  }
  return W;
}

}  // namespace

// Returns the progress bar only when nTotalValue is given, and nullptr otherwise.
kit::ProgressBar* WAITON(std::optional<std::string> cTitle, const std::string& cText,
                         std::optional<double> nTotalValue) {
  KIT_ROUTINE("WAITON");
  WaitState& st = waitState();
  // A wait window already open goes first, so that the form remembered
  // below stays disabled for the new one.
  if (st.form) WAITOFF();
  // The active form is disabled and remembered so that WAITOFF can enable it again.
  if (kit::Form* active = kit::Application().ActiveForm(); active && active != st.form) {
    st.previous = active;
    active->lEnabled(false);
  }
  kit::Application().lBusy(true);

  const std::string title = alltrim(cTitle ? *cTitle : std::string("Espere un momento por favor..."));
  const std::string text = alltrim(cText);
  const std::vector<std::string> lines = trimmedLines(text);
  const double L = static_cast<double>(lines.size());
  const kit::Font font = appFont();
  // U is one line's height, 1.2 times the title's text height.
  const double U = kit::TextHeight(font, title) * 1.2;
  double W = linesWidth(kit::TextWidth(font, title) + 60, lines, text, font);
  // Text as wide as the screen is capped at the main form's client width divided by its scale
  // factor, or at the screen width when there is no main form, minus 60.
  if (W >= kit::Screen().nWidth()) {
    kit::Form* main = kit::Application().oMainForm();
    W = (main ? main->nClientWidth() / main->ScaleFactor() : kit::Screen().nWidth()) - 60;
  }
  const bool total = nTotalValue.has_value();

  // Heap-allocated and kept in st.form; WAITOFF closes and deletes it.
  auto* form = new kit::Form(kit::looseOwner());
  form->cName("WAITON");
  form->nBorderStyle(kit::BorderStyle::None);
  form->nPosition(kit::Position::ScreenCenter);
  form->cText(title);
  // The bar needs 20 more height. With U=18 and L=2, the form is 18*3+70=124 high with the bar and
  // 104 without.
  if (total) {
    form->SetBounds(0, 0, px(W + 30), px(U * (L + 1) + 70));
  } else {
    form->SetBounds(0, 0, px(W + 40), px(U * (L + 1) + 50));
  }
  form->Create();
  if (total) form->oFont({"Arial Narrow", 10, kit::FW_NORMAL});

  kit::Banner* banner =
      kit::CreateTitleBand(form, {.cText = title, .bounds = {5, 0, px(W), px(2 * U)}, .lBorder = false});

  auto* label = new kit::Label(form);
  label->SetBounds(5, px(2 * U + 5), px(W), px(U * (L + 1)));
  label->lAutoSize(false);
  label->lMultiLine(true);
  label->nAlignment(kit::TextAlign::Center);
  label->nVertAlign(kit::VertAlign::Center);
  label->cText(text);
  label->Create();

  kit::ProgressBar* bar = nullptr;
  if (total) {
    bar = new kit::ProgressBar(form);
    bar->SetBounds(5, px(U * (L + 1) + 40), px(W + 10), 20);
    // The range is the rounded total; for example, 99.6 gives 0 to 100.
    bar->SetRange(0, static_cast<int>(std::lround(*nTotalValue)));
    bar->Create();
  }
  st.form = form;
  st.banner = banner;
  st.label = label;
  st.labelMade = true;
  // Show is not modal, so messages are processed to paint the window before control returns to the
  // caller's work.
  form->Show();
  kit::Application().ProcessMessages();
  return bar;
}

// Before any WAITON this only processes messages. After WAITOFF, labelMade stays set, so the throw
// below routes the text to the debug log.
void WAITSAY(const std::string& cText) {
  WaitState& st = waitState();
  if (st.labelMade) {
    kit::guarded([&] {
      if (!st.form || !st.label) throw kit::Error("the wait window is closed", "WAITSAY");
      const std::string text = alltrim(cText);
      const std::vector<std::string> lines = trimmedLines(text);
      const kit::Font font = st.form->oFont();
      // U is measured from the new text with the form's font, not from the title.
      const double U = kit::TextHeight(font, text) * 1.2;
      const double W = linesWidth(0, lines, text, font);
      // The label and form only ever widen; a narrower text keeps the current size.
      if (W > st.form->nWidth()) {
        st.label->SetBounds(st.label->nLeft(), st.label->nTop(), px(W),
                            px(U * static_cast<double>(lines.size())));
        const kit::Rect r = st.form->Bounds();
        st.form->SetBounds(r.nLeft, r.nTop, px(W), r.nHeight);
        st.form->Refresh();
      }
      st.label->cText(text);
    }, [&](const kit::Error&) {
      kit::LOGDEBUG(kit::fromUtf8("no mostró mensaje") + cText);
    });
  }
  kit::Application().ProcessMessages();
}

// The state is cleared before the form is closed and deleted, so no stored pointer outlives it.
// With nothing open, this only enables the remembered form, if any, and clears the busy flag.
void WAITOFF() {
  WaitState& st = waitState();
  if (st.form) {
    kit::Form* form = st.form;
    st.form = nullptr;
    st.banner = nullptr;
    st.label = nullptr;
    form->Close();
    delete form;
  }
  if (st.previous) {
    st.previous->lEnabled(true);
    st.previous = nullptr;
  }
  kit::Application().lBusy(false);
}

// nullptr when no wait window is open.
kit::Form* WAITFORM() { return waitState().form; }

// ---------------------------------------------------------------- tooltip note

namespace {

// A note placed off the screen is never seen: shifted left and up into the
// work area; one larger than it keeps its top-left corner visible.
kit::Rect keepOnScreen(kit::Rect r, const kit::Rect& area) {
  // For an area of 0,0,1920x1040 and a note 300 wide at left 1800: min(1800, 1620) gives 1620, and
  // max with 0 keeps 1620.
  if (area.nWidth <= 0 || area.nHeight <= 0) return r;
  r.nLeft = std::max(std::min(r.nLeft, area.nLeft + area.nWidth - r.nWidth), area.nLeft);
  r.nTop = std::max(std::min(r.nTop, area.nTop + area.nHeight - r.nHeight), area.nTop);
  return r;
}

}  // namespace

// A modal note that closes on a click on any of its parts, on Escape or Enter, or after nSeconds
// when that is positive.
void MSGTOOLTIP(kit::Control* oSender, const std::string& cText, const std::string& cTitle,
                kit::Color nColor, double nSeconds) {
  KIT_ROUTINE("MSGTOOLTIP");
  const std::string text = alltrim(cText);
  const std::string title = alltrim(cTitle);
  const kit::Font font = appFont();
  // U is the height of one line of text.
  const double U = kit::TextHeight(font, "B");
  const std::vector<std::string> lines = trimmedLines(text);
  double W = kit::TextWidth(font, title);
  for (const std::string& line : lines) W = std::max(W, kit::TextWidth(font, line));
  if (W >= kit::Screen().nWidth()) {
    kit::Form* main = kit::Application().oMainForm();
    W = main ? main->nClientWidth() / main->ScaleFactor() : kit::Screen().nWidth();
  }
  // L counts the title as one more line when there is a title.
  const double L = static_cast<double>(lines.size()) + (title.empty() ? 0 : 1);

  // The anchor: right of framed controls, two widths right of others, two
  // heights down in both cases.
  double X = 0, Y = 0;
  // Without a sender, or with one that has no window handle, the anchor stays at 0,0 relative to
  // the active form.
  if (oSender && oSender->hWnd()) {
    const kit::Rect at = oSender->BoundsInWindow();
    const double left = at.nLeft, top = at.nTop, width = at.nWidth, height = at.nHeight;
    const bool framed = dynamic_cast<kit::Bevel*>(oSender) || dynamic_cast<kit::GroupBox*>(oSender) ||
                        dynamic_cast<kit::GlassButton*>(oSender) ||
                        dynamic_cast<kit::ArrayBrowse*>(oSender);
    X = framed ? left + width : left + 2 * width;
    Y = top + 2 * height;
  }
  // The note is 2*W+30 wide; for a text 200 wide, W becomes 260 and the note 550.
  W += 60;

  kit::Form* active = kit::Application().ActiveForm();
  const kit::Rect origin = active ? active->Bounds() : kit::Rect{};
  kit::Form note(active ? static_cast<kit::Component*>(active) : kit::looseOwner());
  note.cName("MSGTOOLTIP");
  note.nBorderStyle(kit::BorderStyle::None);
  note.nPosition(kit::Position::Designed);
  const kit::Rect at = keepOnScreen({px(origin.nLeft + W / 2 + X), px(origin.nTop + Y + U + U * (L + 1)),
                                     px(2 * W + 30), px(U * (L + 1))},
                                    kit::Screen().WorkArea());
  note.SetBounds(at.nLeft, at.nTop, at.nWidth, at.nHeight);
  note.nClrPane(nColor);
  note.nClrText(kit::clBlack);
  note.Create();
  const auto closeNote = [&note](kit::Control&) { note.Close(); };
  note.OnClick = closeNote;
  // Escape or Enter close it too, for a counter without a mouse.
  note.OnKeyDown = [&note](kit::Form&, int key, int) -> std::optional<int> {
    // Other keys return nullopt; only these two close the note.
    if (key != kit::VK_ESCAPE && key != kit::VK_RETURN) return std::nullopt;
    note.Close();
    return 0;
  };
  if (!title.empty()) {
    kit::Banner* banner =
        kit::CreateTitleBand(&note, {.cText = title, .bounds = {5, 0, px(2 * W), px(U)}, .lBorder = false});
    banner->OnClick = closeNote;
    auto* label = new kit::Label(&note);
    // L includes the title, so L-1 is the text's line count.
    label->SetBounds(5, px(U + 5), px(2 * W), px(U * (L - 1)));
    label->lAutoSize(false);
    label->lMultiLine(true);
    label->cText(text);
    label->OnClick = closeNote;
    label->Create();
  } else {
    auto* label = new kit::Label(&note);
    label->SetBounds(5, px(U / 2), px(2 * W), px(U * L));
    label->lAutoSize(false);
    label->lMultiLine(true);
    label->nAlignment(kit::TextAlign::Center);
    label->cText(text);
    label->OnClick = closeNote;
    label->Create();
  }
  auto* timer = new kit::Timer(&note);
  // nSeconds is converted to milliseconds; 2.5 gives 2500. When nSeconds is 0 or less the timer
  // stays off, so only a click or key closes the note.
  timer->nInterval(static_cast<int>(std::lround(nSeconds * 1000)));
  timer->OnTimer = [&note](kit::Timer&) { note.Close(); };
  timer->Create();
  timer->lEnabled(nSeconds > 0);
  note.ShowModal();
  // The timer is stopped once the modal loop has returned.
  timer->lEnabled(false);
}

// ---------------------------------------------------------------- file operations

namespace {

// Text gives one name; an array keeps only its text items; any other value gives an empty list.
std::vector<std::string> fileList(const kit::Value& v) {
  std::vector<std::string> out;
  if (v.isText()) {
    out.push_back(v.asText());
  } else if (v.isArray()) {
    for (const kit::Value& item : v.asArray().items())
      if (item.isText()) out.push_back(item.asText());
  }
  return out;
}

}  // namespace

bool MSGFILEOPR(int nAction, const kit::Value& aFilesFrom, const kit::Value& aFilesTarget,
                const std::string& cTitle, bool lFilesOnly, bool lOkToAll, bool lAlarm) {
  KIT_ROUTINE("MSGFILEOPR");
  // Only actions 1 to 4 are accepted; MSGMOVE passes 1 and MSGCOPY passes 2.
  if (nAction < 1 || nAction > 4) return false;
  kit::Form* active = kit::Application().ActiveForm();
  kit::TFileOperation operation(active ? static_cast<kit::Component*>(active) : kit::looseOwner());
  operation.nAction(static_cast<kit::FileAction>(nAction));
  operation.aFrom(fileList(aFilesFrom));
  operation.aTo(fileList(aFilesTarget));
  operation.cTitle(cTitle);
  operation.lFilesOnly(lFilesOnly);
  operation.lSilent(lAlarm);
  // lOkToAll turns off confirmation before replacing files.
  operation.lConfirmReplace(!lOkToAll);
  return operation.Run();
}

bool MSGMOVE(const kit::Value& aFilesFrom, const kit::Value& aFilesTarget, const std::string& cTitle,
             bool lFilesOnly, bool lOkToAll, bool lAlarm) {
  return MSGFILEOPR(1, aFilesFrom, aFilesTarget, cTitle, lFilesOnly, lOkToAll, lAlarm);
}

bool MSGCOPY(const kit::Value& aFilesFrom, const kit::Value& aFilesTarget, const std::string& cTitle,
             bool lFilesOnly, bool lOkToAll, bool lAlarm) {
  return MSGFILEOPR(2, aFilesFrom, aFilesTarget, cTitle, lFilesOnly, lOkToAll, lAlarm);
}

}  // namespace qtools
