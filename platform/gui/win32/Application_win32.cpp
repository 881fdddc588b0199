// The application on Win32: the message loop with the kit's key path, the
// screen, the busy cursor.
#include "platform/gui/Application.h"


#include "platform/core/AppPaths.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

namespace detail {

bool moveFocus(Form& form, bool back);

bool userLanguageIsSpanish() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_SPANISH; }

namespace {

Form* formOf(HWND hwnd) {
  HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  return dynamic_cast<Form*>(controlOf(root));
}

// Whether a focused system control keeps this key for itself; the others go
// to its form first (Enter, Escape, function keys ...), as on Linux, where a
// widget passes on the keys it does not use.
bool controlKeepsKey(HWND target, int vk) {
  if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || (vk >= VK_F1 && vk <= VK_F24)) {
    // An open drop-down list takes Enter and Escape itself.
    return hasClass(target, WC_COMBOBOXW) && SendMessageW(target, CB_GETDROPPEDSTATE, 0, 0);
  }
  if (hasClass(target, WC_EDITW)) return vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT;
  for (const wchar_t* list : {WC_LISTVIEWW, WC_COMBOBOXW, L"ComboLBox", WC_LISTBOXW, WC_TREEVIEWW, DATETIMEPICK_CLASSW})
    if (hasClass(target, list)) return true;
  if (hasClass(target, WC_BUTTONW)) return vk == VK_SPACE;
  return false;
}

}  // namespace

bool preTranslateMessage(MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  Form* form = formOf(msg.hwnd);
  if (!form || !IsWindowEnabled(hwndOf(form))) return false;
  const int vk = static_cast<int>(msg.wParam);
  const int flags = static_cast<int>(msg.lParam);
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool toForm = msg.hwnd == hwndOf(form);
  // Alt with an access key presses its button whatever has the focus: an
  // edit would otherwise take Alt+G as a "g".
  if (alt && !ctrl && !toForm && form->kitAccessKey(vk)) return true;
  if (vk == VK_TAB && !alt && !ctrl) {
    if (moveFocus(*form, (GetKeyState(VK_SHIFT) & 0x8000) != 0)) return true;
  }
  if (!toForm && controlKeepsKey(msg.hwnd, vk)) return false;
  // An edit sees Enter before its form does (a number edit shows its value
  // through its mask again), as on Linux, where it passes the key on.
  if (!toForm && vk == VK_RETURN && hasClass(msg.hwnd, WC_EDITW)) SendMessageW(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  if (vk == VK_MENU || vk == VK_SHIFT || vk == VK_CONTROL) return false;
  if (!form->kitKeyDown(vk, flags, alt)) {
    // Alt alone with a key nobody took: no system menu beep for the form.
    return toForm && msg.message == WM_SYSKEYDOWN && vk != VK_F4;
  }
  return true;
}

void runMessageLoop(const std::function<bool()>& done) {
  MSG msg;
  while (!done()) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (got < 0) return;
    if (preTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace detail

void startApplication(int&, char**) {
  static bool started = false;
  if (started) return;
  started = true;
  // The common controls are made ready with the kit's first window.
}

XApplication::XApplication() {
  int argc = 0;
  startApplication(argc, nullptr);
  directory_ = executableDir();
  fileName_ = executableFile();
}

XApplication& Application() {
  static XApplication app;
  return app;
}

XScreen& Screen() {
  static XScreen screen;
  return screen;
}

void XApplication::cTitle(std::string title) { title_ = std::move(title); }

// The icon is the executable's resource of that name: the forms shown
// already take it, and every form made from now on.
void XApplication::oIcon(std::string resourceName) {
  icon_ = std::move(resourceName);
  HICON icon = LoadIconW(detail::instance(), toWide(icon_).c_str());
  if (!icon) return;
  detail::applicationIcon() = icon;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        if (detail::hasClass(h, detail::formClassName())) detail::showIcon(h, reinterpret_cast<HICON>(lp));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(icon));
}

void XApplication::Run() {
  if (terminated_ || !mainForm_ || !mainForm_->lShowing()) {
    terminated_ = false;
    return;
  }
  running_ = true;
  detail::runMessageLoop([this] { return terminated_ || !mainForm_; });
  running_ = false;
  terminated_ = false;
}

void XApplication::Terminate() {
  terminated_ = true;
  if (running_) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void XApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (detail::preTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

Form* XApplication::ActiveForm() const {
  if (auto* f = dynamic_cast<Form*>(detail::controlOf(GetActiveWindow()))) return f;
  if (auto* f = dynamic_cast<Form*>(detail::controlOf(GetForegroundWindow()))) return f;
  return mainForm_;
}

void XApplication::lBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(busy ? IDC_WAIT : IDC_ARROW)));
}

void XApplication::formClosed(Form* form) {
  if (form != mainForm_) return;
  mainForm_ = nullptr;
  if (running_) PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

int XScreen::nWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
int XScreen::nHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

double XScreen::nPpi() const {
  HDC dc = GetDC(nullptr);
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96.0;
}

Rect XScreen::WorkArea() const {
  RECT r;
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return {0, 0, nWidth(), nHeight()};
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

}  // namespace kit
