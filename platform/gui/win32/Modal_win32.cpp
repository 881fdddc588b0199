// The modal watch on Win32: kit forms, and the system's dialogs (the
// message box and the folder browser, both of the dialog class #32770).
#include "platform/gui/Modal.h"

#include <map>

#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal_p.h"
#include "platform/gui/win32/Win32Kit_p.h"

#include <shlobj.h>

// The kit's dialog kind, not the ANSI/wide switch of the function.
#undef MessageBox

namespace kit {

namespace {

// The system dialog's push buttons and check boxes, in the order it made
// them.
std::vector<HWND> systemButtons(HWND dialog) {
  std::vector<HWND> out;
  if (!dialog) return out;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (detail::hasClass(h, L"Button") && IsWindowVisible(h)) out.push_back(h);
  return out;
}

// The message box's text is its static of id 0xFFFF; the folder browser's
// prompt is its static of id 0x3742.
constexpr int kMessageTextId = 0xFFFF;
constexpr int kBrowserPromptId = 0x3742;

// Lines as the other toolkit gives them: "\n" alone.
std::string withoutCarriageReturns(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

}  // namespace

std::string ModalDialog::caption() const { return detail::windowText(toHwnd(window_)); }

std::string ModalDialog::text() const {
  if (form_) return detail::formText(form_);
  HWND dialog = toHwnd(window_);
  if (kind_ == Kind::MessageBox) {
    if (HWND label = GetDlgItem(dialog, kMessageTextId)) return withoutCarriageReturns(detail::windowText(label));
  } else if (kind_ == Kind::FolderBrowser) {
    if (HWND label = GetDlgItem(dialog, kBrowserPromptId)) return detail::windowText(label);
  }
  return caption();
}

std::vector<std::string> ModalDialog::buttons() const {
  if (form_) return detail::formButtonCaptions(form_);
  std::vector<std::string> out;
  for (HWND b : systemButtons(toHwnd(window_))) out.push_back(detail::windowText(b));
  return out;
}

bool ModalDialog::open() const {
  HWND w = toHwnd(window_);
  return w && IsWindow(w) && IsWindowVisible(w);
}

void ModalDialog::pressKey(int vk, bool shift, bool ctrl, bool alt) {
  if (!open()) return;
  HWND dialog = toHwnd(window_);
  HWND target = GetFocus();
  if (!target || (target != dialog && !IsChild(dialog, target))) target = dialog;
  sendKey(toHandle(target), vk, shift, ctrl, alt);
}

bool ModalDialog::clickButton(std::string_view caption) {
  if (!open()) return false;
  if (form_) {
    ButtonBase* b = detail::formButton(form_, caption);
    if (b) b->Click();
    return b != nullptr;
  }
  const std::string wanted = detail::withoutAccessMarks(caption);
  HWND dialog = toHwnd(window_);
  for (HWND b : systemButtons(dialog))
    if (detail::withoutAccessMarks(detail::windowText(b)) == wanted && IsWindowEnabled(b)) {
      // What a click on it tells the dialog, without depending on the
      // dialog being the active window (BM_CLICK does).
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), reinterpret_cast<LPARAM>(b));
      return true;
    }
  return false;
}

void ModalDialog::close() {
  if (open()) SendMessageW(toHwnd(window_), WM_CLOSE, 0, 0);
}

bool ModalDialog::chooseFolder(const std::string& folder) {
  HWND dialog = toHwnd(window_);
  if (kind_ != Kind::FolderBrowser || !open()) return false;
  const std::wstring path = toWide(folder);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return true;
}

namespace {

struct Pending {
  ModalDialog::Kind kind;
  HWND window;  // null for a system dialog: found when the timer fires
  Form* form;
  int tries = 0;
};

std::map<UINT_PTR, Pending>& pending() {
  static std::map<UINT_PTR, Pending> list;
  return list;
}

// The system dialog this thread shows now.
HWND activeSystemDialog() {
  HWND active = GetActiveWindow();
  if (active && detail::hasClass(active, L"#32770") && IsWindowVisible(active)) return active;
  // Not active yet (no window manager to activate it): the newest one shown.
  struct Find {
    HWND found = nullptr;
  } find;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        auto* f = reinterpret_cast<Find*>(lp);
        if (detail::hasClass(h, L"#32770") && IsWindowVisible(h) && IsWindowEnabled(h)) {
          f->found = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// A thread timer, so that it fires in whatever modal loop runs (the system
// dialogs' own included). The dialog is reported once it is the active
// window, as a person sees it, or after a second at the latest.
void CALLBACK reportTick(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = pending().find(id);
  if (it == pending().end()) {
    KillTimer(nullptr, id);
    return;
  }
  Pending& p = it->second;
  ++p.tries;
  HWND window = p.window;
  if (!window) {
    HWND active = GetActiveWindow();
    // Active already while it is being made: reported once it is on screen.
    window = active && detail::hasClass(active, L"#32770") && IsWindowVisible(active) ? active : nullptr;
    if (!window && p.tries >= 100) window = activeSystemDialog();
    if (!window) {
      if (p.tries >= 200) {
        KillTimer(nullptr, id);
        pending().erase(it);
      }
      return;
    }
  } else {
    if (!IsWindow(window) || !IsWindowVisible(window)) {
      KillTimer(nullptr, id);
      pending().erase(it);
      return;
    }
    if (GetActiveWindow() != window && p.tries < 100) return;
  }
  const Pending done = p;
  KillTimer(nullptr, id);
  pending().erase(it);
  ModalDialog dialog(done.kind, toHandle(window), done.form);
  ModalWatch::report(dialog);
}

}  // namespace

void ModalWatch::reportWhenRunning(ModalDialog::Kind kind, WindowHandle window, Form* form) {
  if (!detail::anyModalWatch()) return;
  const UINT_PTR id = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, reportTick);
  if (id) pending()[id] = Pending{kind, toHwnd(window), form};
}

}  // namespace kit
