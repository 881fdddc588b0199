// The controls that stand on the system's own windows: edit, push button,
// check box, drop-down list and progress bar.
#include "platform/gui/Controls.h"

#include <algorithm>

#include "platform/core/Value.h"
#include "platform/gui/Form.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

namespace {

// Clears the mask bits, then sets bits. Right alignment clears ES_RIGHT and ES_CENTER and sets
// ES_RIGHT; left sets ES_LEFT, which adds no bits.
void setStyleBits(HWND hwnd, LONG_PTR bits, LONG_PTR mask) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~mask) | bits);
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

// ---------------------------------------------------------------- Edit

Edit::Edit(Control* parent)
    : Control(parent, parent,
              toHandle(detail::makeSystemWindow(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE))) {
  HWND edit = hwndOf(this);
  // EN_CHANGE comes from typing and from SetWindowText alike. The quiet flag, set while Value
  // replaces the text, keeps changes from code away from OnChange.
  detail::dataFor(this).onCommand = [this](int code) {
    if (code == EN_CHANGE && !detail::dataFor(this).quiet) kitEdited();
  };
  // The search button lives inside the edit's right end.
  HWND button = detail::makeSystemWindow(L"BUTTON", BS_PUSHBUTTON);
  // As a child of the edit, the button moves with it.
  SetParent(button, edit);
  SetWindowTextW(button, L"\u2026");
  detail::WindowData* bd = detail::dataOf(button);
  bd->focusable = false;
  bd->reportsClicks = false;
  bd->onCommand = [this, edit, button](int code) {
    if (code != BN_CLICKED) return;
    POINT at;
    GetCursorPos(&at);
    // The click point is taken from the cursor and given in the button's own coordinates.
    ScreenToClient(button, &at);
    // The button never keeps the focus: typing goes on in the edit.
    ::SetFocus(edit);
    kitButtonClicked(at.x, at.y);
    // The handler may destroy the edit or move the focus back onto the button; the edit gets it
    // again only if it still exists.
    if (IsWindow(edit) && GetFocus() == button) ::SetFocus(edit);
  };
  // placeButton finds the button through inner.
  detail::dataFor(this).inner = button;
  detail::dataFor(this).onResize = [this] { placeButton(); };
}

std::string Edit::Value() const { return detail::windowText(hwndOf(this)); }

void Edit::Value(std::string value) {
  // The text is set with quiet held for this scope, and trailing spaces are dropped first.
  detail::QuietChange quiet(detail::dataFor(this).quiet);
  SetWindowTextW(hwndOf(this), toWide(rtrimmed(value)).c_str());
}

void Edit::lButton(bool on) {
  button_ = on;
  placeButton();
}

void Edit::placeButton() {
  HWND edit = hwndOf(this), button = detail::dataFor(this).inner;
  RECT r;
  GetClientRect(edit, &r);
  // With the button off, it is hidden and the right margin goes back to 0.
  if (!button_) {
    ShowWindow(button, SW_HIDE);
    SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    return;
  }
  // The button is a square as high as the client area. Client 80 × 20 puts a 20 × 20 button at x
  // 60 and a 22-pixel right margin, so the text stops before it.
  const int side = std::max<int>(0, r.bottom);
  SetWindowPos(button, HWND_TOP, r.right - side, 0, side, side, SWP_NOACTIVATE);
  ShowWindow(button, SW_SHOWNA);
  SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, side + 2));
}

bool Edit::lReadOnly() const { return (GetWindowLongPtrW(hwndOf(this), GWL_STYLE) & ES_READONLY) != 0; }
void Edit::lReadOnly(bool on) { SendMessageW(hwndOf(this), EM_SETREADONLY, on ? TRUE : FALSE, 0); }

bool Edit::lPassword() const { return SendMessageW(hwndOf(this), EM_GETPASSWORDCHAR, 0, 0) != 0; }
void Edit::lPassword(bool on) {
  // Any nonzero character turns masking on and 0 turns it off; the edit is repainted to show the
  // change.
  SendMessageW(hwndOf(this), EM_SETPASSWORDCHAR, on ? 0x25CF : 0, 0);
  InvalidateRect(hwndOf(this), nullptr, TRUE);
}

int Edit::nMaxLength() const { return static_cast<int>(SendMessageW(hwndOf(this), EM_GETLIMITTEXT, 0, 0)); }
void Edit::nMaxLength(int length) {
  // A length of 0 or less sets the limit to 32767.
  SendMessageW(hwndOf(this), EM_SETLIMITTEXT, static_cast<WPARAM>(length > 0 ? length : 32767), 0);
}

void Edit::lUpperCase(bool on) {
  upper_ = on;
  // ES_UPPERCASE is switched on the existing window.
  setStyleBits(hwndOf(this), on ? ES_UPPERCASE : 0, ES_UPPERCASE);
}

void Edit::nAlignment(TextAlign align) {
  align_ = align;
  const LONG_PTR bits = align == TextAlign::Right ? ES_RIGHT : align == TextAlign::Center ? ES_CENTER : ES_LEFT;
  setStyleBits(hwndOf(this), bits, ES_RIGHT | ES_CENTER);
}

void Edit::kitEdited() {
  if (OnChange) OnChange(*this);
}

void Edit::kitButtonClicked(int x, int y) {
  if (OnBtnClick) OnBtnClick(*this, x, y);
}

// ---------------------------------------------------------------- buttons

ButtonBase::ButtonBase(Control* parent, WindowHandle widget) : Control(parent, parent, widget) {
  detail::WindowData& d = detail::dataFor(this);
  d.reportsClicks = false;
  if (d.systemProc)
    d.onCommand = [this](int code) {
      if (code == BN_CLICKED) Click();
    };
}

void ButtonBase::textApplied() {
  // "&" marks the access key, which Windows underlines; the form presses
  // buttons by their access keys itself.
  SetWindowTextW(hwndOf(this), toWide(text_).c_str());
  InvalidateRect(hwndOf(this), nullptr, FALSE);
}

Button::Button(Control* parent)
    : ButtonBase(parent, toHandle(detail::makeSystemWindow(L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON))) {}

// ---------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Control* parent)
    : Control(parent, parent, toHandle(detail::makeSystemWindow(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX))) {
  detail::WindowData& d = detail::dataFor(this);
  d.reportsClicks = false;
  // BS_AUTOCHECKBOX toggles by itself, so lChecked already reads the new state when OnChange runs.
  d.onCommand = [this](int code) {
    if (code == BN_CLICKED && OnChange) OnChange(*this);
  };
}

void CheckBox::textApplied() { SetWindowTextW(hwndOf(this), toWide(text_).c_str()); }

bool CheckBox::lChecked() const { return SendMessageW(hwndOf(this), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::lChecked(bool on) {
  // No message and no OnChange when the state does not change.
  if (on == lChecked()) return;
  SendMessageW(hwndOf(this), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  // A change from code is a change all the same, as on the other toolkit.
  if (OnChange) OnChange(*this);
}

// ---------------------------------------------------------------- ComboBox

ComboBox::ComboBox(Control* parent)
    : Control(parent, parent,
              toHandle(detail::makeSystemWindow(L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST))) {
  detail::dataFor(this).onCommand = [this](int code) {
    if (code == CBN_SELCHANGE && OnChange) OnChange(*this);
  };
}

void ComboBox::AddItem(std::string item) {
  HWND w = hwndOf(this);
  SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(toWide(item).c_str()));
  // A list-only drop-down without a selection selects its first item.
  if (SendMessageW(w, CB_GETCURSEL, 0, 0) < 0) SendMessageW(w, CB_SETCURSEL, 0, 0);
}

void ComboBox::SetItems(const std::vector<std::string>& items) {
  // Clearing and reselecting from code send no CBN_SELCHANGE, so OnChange does not run. The first
  // item ends up selected.
  SendMessageW(hwndOf(this), CB_RESETCONTENT, 0, 0);
  for (const auto& item : items) AddItem(item);
}

namespace {

std::string itemText(HWND w, LRESULT i) {
  const LRESULT n = SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
  // An invalid index gives CB_ERR, which is negative, and so an empty string.
  if (n < 0) return {};
  // One extra place for the terminator, cut off again after the copy.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return fromWide(text);
}

}  // namespace

std::vector<std::string> ComboBox::aItems() const {
  HWND w = hwndOf(this);
  std::vector<std::string> items;
  const LRESULT n = SendMessageW(w, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) items.push_back(itemText(w, i));
  return items;
}

// No selection is CB_ERR (-1), which reads as 0; items count from 1.
int ComboBox::nIndex() const { return static_cast<int>(SendMessageW(hwndOf(this), CB_GETCURSEL, 0, 0)) + 1; }
// Index 0 passes -1, which clears the selection.
void ComboBox::nIndex(int index) { SendMessageW(hwndOf(this), CB_SETCURSEL, static_cast<WPARAM>(index - 1), 0); }

std::string ComboBox::cText() const {
  const LRESULT i = SendMessageW(hwndOf(this), CB_GETCURSEL, 0, 0);
  return i < 0 ? std::string() : itemText(hwndOf(this), i);
}

void ComboBox::cText(std::string text) {
  // CB_FINDSTRINGEXACT ignores case. When no item matches, the selection stays as it was.
  const LRESULT i =
      SendMessageW(hwndOf(this), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(toWide(text).c_str()));
  if (i >= 0) SendMessageW(hwndOf(this), CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// ---------------------------------------------------------------- ProgressBar

ProgressBar::ProgressBar(Control* parent)
    : Control(parent, parent, toHandle(detail::makeSystemWindow(PROGRESS_CLASSW, 0))) {
  detail::dataFor(this).focusable = false;
  // The range starts at 0 to 100 until SetRange changes it.
  SendMessageW(hwndOf(this), PBM_SETRANGE32, 0, 100);
}

void ProgressBar::SetRange(int min, int max) {
  SendMessageW(hwndOf(this), PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
}
// PBM_GETRANGE returns the low limit when given TRUE and the high limit when given FALSE.
int ProgressBar::nMin() const { return static_cast<int>(SendMessageW(hwndOf(this), PBM_GETRANGE, TRUE, 0)); }
int ProgressBar::nMax() const { return static_cast<int>(SendMessageW(hwndOf(this), PBM_GETRANGE, FALSE, 0)); }
int ProgressBar::nValue() const { return static_cast<int>(SendMessageW(hwndOf(this), PBM_GETPOS, 0, 0)); }
void ProgressBar::nValue(int value) { SendMessageW(hwndOf(this), PBM_SETPOS, static_cast<WPARAM>(value), 0); }

}  // namespace kit
