// The kit's meeting point with the Win32 API (inside the kit, its Windows
// tests and tools only): handles, texts, fonts and the windows behind the
// controls.
#pragma once

#include "platform/gui/win32/Win32_p.h"

#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/gui/GuiTypes.h"

namespace kit {

class Form;

// A window handle is the control's HWND.
inline HWND toHwnd(WindowHandle window) { return reinterpret_cast<HWND>(window); }
inline WindowHandle toHandle(HWND hwnd) { return reinterpret_cast<WindowHandle>(hwnd); }
inline HWND hwndOf(const Control* control) { return control ? toHwnd(control->hWnd()) : nullptr; }

// Windows-1252 bytes <-> UTF-16.
std::wstring toWide(std::string_view cp1252);
std::string fromWide(std::wstring_view text);
// Text for the screen: lone CR and lone LF become CR LF (what edits and
// static controls break lines on).
std::wstring toDisplayWide(std::string_view cp1252);

inline COLORREF toColorref(Color c) { return static_cast<COLORREF>(c & 0x00FFFFFF); }

namespace detail {

// What the kit keeps with each of its windows (the window's user data).
struct WindowData {
  Control* control = nullptr;
  // The window procedure of a system control the kit subclassed.
  WNDPROC systemProc = nullptr;
  bool hasFont = false;            // a font of its own, not its parent's
  int topMargin = 0;       // a group box's title band
  bool tabStop = true;
  bool focusable = true;       // takes the focus (Tab, a click)
  bool reportsClicks = true;   // a released left button is OnClick
  bool tracking = false;       // the mouse is over it (glass buttons)
  bool down = false;           // pressed with the mouse
  HWND toolTip = nullptr;
  std::wstring toolTipText;
  HWND inner = nullptr;            // a window of the control's own (an edit's button)
  bool quiet = false;              // code is changing it: no change event
  bool noDate = false;             // a date picker showing no date (Wine's may still report one)
  HWND lastFocus = nullptr;        // a form's focused child when it went inactive
  std::vector<HWND> disabled;      // what a form's modal run disabled
  // A system control's notification (WM_COMMAND / WM_NOTIFY code) from its
  // parent; the kit's controls set it to hear their own events.
  std::function<void(int code)> onCommand;
  std::function<LRESULT(NMHDR*)> onNotify;
  // A system control resized (an edit places its search button again).
  std::function<void()> onResize;
};
WindowData* dataOf(HWND hwnd);
Control* controlOf(HWND hwnd);
// The data of a control's own window (every kit control has it).
inline WindowData& dataFor(const Control* c) { return *dataOf(hwndOf(c)); }
// While it lives, code is changing a control (WindowData::quiet): the
// change notices it raises are not the operator's.
class QuietChange {
 public:
  explicit QuietChange(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~QuietChange() { flag_ = was_; }
  QuietChange(const QuietChange&) = delete;
  QuietChange& operator=(const QuietChange&) = delete;

 private:
  bool& flag_;
  bool was_;
};

// Whether the window is of that class (letter case aside: "Edit", "#32770").
bool hasClass(HWND hwnd, const wchar_t* name);

// A window's text, as the system holds it, and as program text ("" for no
// window).
std::wstring wideText(HWND hwnd);
std::string windowText(HWND hwnd);

// The kit's class of self-drawn windows (panes, labels, group boxes,
// images, glass buttons) and of forms.
const wchar_t* paneClassName();
const wchar_t* formClassName();

// A system control (EDIT, BUTTON, COMBOBOX, msctls_progress32, ...) made
// hidden in the kit's parking window until its control is put in a parent,
// subclassed so that the kit sees its keys and clicks.
HWND makeSystemWindow(const wchar_t* className, DWORD style, DWORD exStyle = 0);

// The application's icon (oIcon), which every form shows; null for the
// system's.
HICON& applicationIcon();
void showIcon(HWND form, HICON icon);

// The parking window: the parent of windows whose control has none yet.
HWND parkingWindow();

// The module's instance.
HINSTANCE instance();

// A form came to the front: the focus goes back to its child that had it,
// else to its first control that takes it, else to the form.
void formActivated(HWND form);

// The key path of the message loop, for every message taken from the queue:
// Alt with an access key, Tab between controls, and the keys a focused
// control leaves to its form. True when the message was used up.
bool preTranslateMessage(MSG& msg);
// Runs the message loop until done() is true or WM_QUIT arrives (which is
// posted again for the outer loop).
void runMessageLoop(const std::function<bool()>& done);

// Top-level windows of this thread that are shown and enabled (what a modal
// run disables), and the one that had the focus.
std::vector<HWND> disableOtherWindows(HWND except);
void enableWindows(const std::vector<HWND>& windows);

}  // namespace detail

}  // namespace kit
