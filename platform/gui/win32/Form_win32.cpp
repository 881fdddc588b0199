// Forms on Win32: top-level windows, their styles, placing and showing, and
// the modal loop.
#include <algorithm>

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Modal.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

// The loop of ShowModal(), which Close() and hiding end.
struct detail::ModalLoop {
  bool done = false;
};

namespace {

struct Styles {
  DWORD style;
  DWORD exStyle;
};

Styles stylesFor(BorderStyle border, bool appWindow) {
  Styles s{WS_CLIPCHILDREN, 0};
  switch (border) {
    case BorderStyle::None: s.style |= WS_POPUP; break;
    case BorderStyle::Single: s.style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case BorderStyle::Sizeable: s.style |= WS_OVERLAPPEDWINDOW; break;
    case BorderStyle::Dialog:
      s.style |= WS_CAPTION | WS_SYSMENU;
      s.exStyle |= WS_EX_DLGMODALFRAME;
      break;
    case BorderStyle::ToolWindow:
      s.style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      s.exStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (appWindow) s.exStyle |= WS_EX_APPWINDOW;
  return s;
}

RECT workArea() {
  const Rect a = Screen().WorkArea();
  return {a.nLeft, a.nTop, a.nLeft + a.nWidth, a.nTop + a.nHeight};
}

// Controls of a form in the order they were made, depth first.
void collectControls(const Control* c, std::vector<Control*>& out) {
  for (Control* child : c->aControls()) {
    out.push_back(child);
    collectControls(child, out);
  }
}

bool takesFocus(const Control* c) {
  HWND h = hwndOf(c);
  const detail::WindowData* d = detail::dataOf(h);
  return h && d && d->focusable && d->tabStop && c->lCreated() && IsWindowEnabled(h) &&
         detail::shownInTopLevel(c->hWnd());
}

}  // namespace

namespace detail {

void formActivated(HWND formWindow) {
  WindowData* d = dataOf(formWindow);
  if (d && d->lastFocus && IsWindow(d->lastFocus) && IsChild(formWindow, d->lastFocus) &&
      IsWindowVisible(d->lastFocus) && IsWindowEnabled(d->lastFocus)) {
    SetFocus(d->lastFocus);
    return;
  }
  // A child that has the focus keeps it.
  if (IsChild(formWindow, GetFocus())) return;
  if (auto* form = dynamic_cast<Form*>(controlOf(formWindow))) {
    std::vector<Control*> all;
    collectControls(form, all);
    for (Control* c : all)
      if (takesFocus(c)) {
        SetFocus(hwndOf(c));
        return;
      }
  }
  if (GetFocus() != formWindow) SetFocus(formWindow);
}

// Tab and Shift+Tab between the controls that take the focus, and the
// windows of their own that do (a browse's filter edits) just before them.
bool moveFocus(Form& form, bool back) {
  std::vector<Control*> all;
  collectControls(&form, all);
  std::vector<HWND> stops;
  for (Control* c : all) {
    if (!c->lCreated() || !detail::shownInTopLevel(c->hWnd())) continue;
    for (HWND h = GetWindow(hwndOf(c), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
      if (!controlOf(h) && (GetWindowLongPtrW(h, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(h) &&
          IsWindowEnabled(h))
        stops.push_back(h);
    if (takesFocus(c)) stops.push_back(hwndOf(c));
  }
  if (stops.empty()) return false;
  // The stop that holds the focus (a drop-down's edit stands for it).
  std::ptrdiff_t i = back ? 0 : -1;
  for (HWND h = GetFocus(); h && h != hwndOf(&form); h = GetParent(h)) {
    const auto it = std::find(stops.begin(), stops.end(), h);
    if (it != stops.end()) {
      i = it - stops.begin();
      break;
    }
  }
  const auto n = static_cast<std::ptrdiff_t>(stops.size());
  i = back ? (i + n - 1) % n : (i + 1) % n;
  HWND next = stops[static_cast<std::size_t>(i)];
  SetFocus(next);
  // An edit entered by Tab has its text selected, as Windows does.
  if (hasClass(next, WC_EDITW)) SendMessageW(next, EM_SETSEL, 0, -1);
  return true;
}

}  // namespace detail

bool Form::lShowing() const { return hWnd() && IsWindowVisible(hwndOf(this)); }

void Form::textApplied() { SetWindowTextW(hwndOf(this), toWide(text_).c_str()); }

void Form::applyWindowFlags() {
  HWND w = hwndOf(this);
  const Styles s = stylesFor(borderStyle_, appWindow_);
  const bool visible = IsWindowVisible(w) != FALSE;
  SetWindowLongPtrW(w, GWL_STYLE, static_cast<LONG_PTR>(s.style | (visible ? WS_VISIBLE : 0)));
  SetWindowLongPtrW(w, GWL_EXSTYLE, static_cast<LONG_PTR>(s.exStyle));
  // An owned window stays over its owner and shares its task-bar button; an
  // application window has a button of its own.
  HWND ownerWindow = nullptr;
  if (Form* owner = oOwner() ? oOwner()->oForm() : nullptr; owner && !appWindow_) ownerWindow = hwndOf(owner);
  SetWindowLongPtrW(w, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerWindow));

  const auto [fw, fh] = frameSize(borderStyle_);
  const Rect& d = s_->design;
  const int cw = clientWidth_ >= 0 ? clientWidth_ : std::max(0, d.nWidth - fw);
  const int ch = clientHeight_ >= 0 ? clientHeight_ : std::max(0, d.nHeight - fh);
  RECT r{0, 0, scaled(cw), scaled(ch)};
  AdjustWindowRectEx(&r, s.style, FALSE, s.exStyle);
  SetWindowPos(w, nullptr, scaled(d.nLeft), scaled(d.nTop), r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Form::placeWindow() {
  HWND w = hwndOf(this);
  RECT area{};
  HWND owner = GetWindow(w, GW_OWNER);
  if (position_ == Position::OwnerCenter && owner)
    GetWindowRect(owner, &area);
  else
    area = workArea();
  if (position_ == Position::Designed) return;
  RECT r;
  GetWindowRect(w, &r);
  const int outerW = r.right - r.left, outerH = r.bottom - r.top;
  SetWindowPos(w, nullptr, area.left + (area.right - area.left - outerW) / 2,
               area.top + (area.bottom - area.top - outerH) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Without a window manager nobody acts on the maximised state, so the
// window is given the work area itself first.
void Form::showMaximizedOnWorkArea() {
  HWND w = hwndOf(this);
  const RECT area = workArea();
  RECT r = area;
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(w, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(w, GWL_EXSTYLE)));
  if (borderStyle_ == BorderStyle::None) r = area;
  SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(w, SW_SHOWMAXIMIZED);
}

namespace {

void raiseAndActivate(HWND w) {
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(w);
  SetActiveWindow(w);
  detail::formActivated(w);
}

}  // namespace

void Form::Show() {
  New();
  Create();
  HWND w = hwndOf(this);
  placeWindow();
  Application().formShown(this);
  switch (showMode_) {
    case ShowMode::Maximized: showMaximizedOnWorkArea(); break;
    case ShowMode::Minimized: ShowWindow(w, SW_SHOWMINIMIZED); break;
    case ShowMode::Normal: ShowWindow(w, SW_SHOW); break;
  }
  raiseAndActivate(w);
  UpdateWindow(w);
  if (OnShow) OnShow(*this);
}

int Form::ShowModal() {
  New();
  Create();
  HWND w = hwndOf(this);
  modalResult_ = mrNone;
  placeWindow();
  detail::ModalLoop loop;
  modalLoop_ = &loop;
  const HWND before = GetActiveWindow();
  const std::vector<HWND> disabled = detail::disableOtherWindows(w);
  switch (showMode_) {
    case ShowMode::Maximized: showMaximizedOnWorkArea(); break;
    default: ShowWindow(w, SW_SHOW); break;
  }
  raiseAndActivate(w);
  if (OnShow) OnShow(*this);
  if (modalLoop_ && IsWindowVisible(w)) {
    ModalWatch::reportWhenRunning(ModalDialog::Kind::Form, hWnd(), this);
    detail::runMessageLoop([&loop] { return loop.done; });
  }
  modalLoop_ = nullptr;
  // The others come back before this one goes, so that the focus returns to
  // the window it came from.
  detail::enableWindows(disabled);
  if (IsWindowVisible(w)) ShowWindow(w, SW_HIDE);
  if (before && IsWindow(before) && IsWindowVisible(before)) SetActiveWindow(before);
  return modalResult_;
}

void Form::Close() {
  HWND w = hwndOf(this);
  if (w && IsWindowVisible(w))
    SendMessageW(w, WM_CLOSE, 0, 0);
  else
    kitCloseEvent();
}

void Form::endModalLoop() {
  if (!modalLoop_) return;
  modalLoop_->done = true;
  modalLoop_ = nullptr;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace kit
