// The kit's windows on Win32: every control has an HWND; the self-drawn
// ones are of the kit's own class and paint through the GDI+ painter, the
// others are the system's controls, subclassed so that the kit hears them.

#include <algorithm>
#include <map>

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/win32/GdiPainter.h"
#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

// ---------------------------------------------------------------- texts

std::wstring toWide(std::string_view cp1252) {
  // An empty view returns at once without calling the converter. Otherwise the first call only
  // sizes the result and the second fills it, so the returned string holds exactly the converted
  // UTF-16 units.
  if (cp1252.empty()) return {};
  const int n = MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(1252, 0, cp1252.data(), static_cast<int>(cp1252.size()), out.data(), n);
  return out;
}

std::string fromWide(std::wstring_view text) {
  if (text.empty()) return {};
  // Each character with no code page 1252 form becomes "?" through the default-character argument.
  // As in toWide, the first call sizes the result and the second fills it.
  const int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, "?", nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n, "?", nullptr);
  return out;
}

// Converts the text and turns every line break into CRLF, the form multiline edit controls need. A
// lone CR, a lone LF and a CRLF pair each become one CRLF, so "a\nb\r\nc\rd" becomes
// "a\r\nb\r\nc\r\nd".
std::wstring toDisplayWide(std::string_view cp1252) {
  std::wstring in = toWide(cp1252), out;
  // The extra 8 units are only headroom for the CRs that get added; text with more breaks simply
  // lets the string grow.
  out.reserve(in.size() + 8);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const wchar_t c = in[i];
    if (c == L'\r') {
      out += L"\r\n";
      // Skipping the LF of a CRLF pair makes the pair yield one break rather than two.
      if (i + 1 < in.size() && in[i + 1] == L'\n') ++i;
    } else if (c == L'\n') {
      out += L"\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

namespace detail {

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

// ---------------------------------------------------------------- window data

namespace {

// This is the property name under which every kit window keeps its WindowData pointer, and dataOf
// reads it back.
const wchar_t kDataProp[] = L"QuorelKitWindow";

// The window owns the new WindowData: dropData frees it when the window procedures see
// WM_NCDESTROY.
WindowData* newData(HWND hwnd) {
  auto* data = new WindowData;
  SetPropW(hwnd, kDataProp, data);
  return data;
}

void dropData(HWND hwnd) {
  // RemovePropW hands back the stored pointer, or null if there was none. Deleting null does
  // nothing, so a window without data is harmless here.
  delete static_cast<WindowData*>(RemovePropW(hwnd, kDataProp));
}

// The control's font at its factor: its own, else its parent's.
HFONT effectiveFont(HWND hwnd) {
  // A window with no data, or data with no control, gets a default Font at factor 1.
  WindowData* d = dataOf(hwnd);
  if (!d || !d->control) return makeFont(Font{}, 1);
  return makeFont(d->control->oFont(), d->control->FontScaleFactor());
}

LRESULT CALLBACK paneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK systemProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

void registerClasses() {
  // The static flag makes registration happen once per process, whether it starts from
  // makePaneWindow or parkingWindow.
  static bool done = false;
  if (done) return;
  done = true;
  // Common controls are initialised before any system control is created by class name.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                            ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // CS_DBLCLKS makes double clicks arrive as WM_LBUTTONDBLCLK, which paneProc treats like a press.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = paneProc;
  wc.hInstance = instance();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = paneClassName();
  RegisterClassExW(&wc);
  // The form class reuses the same structure. The icon is set only after the pane class is
  // registered, so panes get none and forms get the application icon.
  wc.lpszClassName = formClassName();
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  RegisterClassExW(&wc);
}

// ---------------------------------------------------------------- painting

// Paints what a control draws of itself on a painter over its whole area.
void paintControl(Control& c, Painter& p, HWND hwnd);

// A transparent control shows what its parent draws under it.
void paintParentUnder(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  Control* pc = controlOf(parent);
  if (!pc) {
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // at is this window's origin in the parent's client coordinates. Shifting the viewport by -at
  // makes the parent, drawing at its own coordinates, land correctly in this DC: a child at
  // (30,20) gets a viewport of (-30,-20), so the parent's pixel (30,20) lands on the DC's (0,0).
  POINT at{0, 0};
  MapWindowPoints(hwnd, parent, &at, 1);
  RECT pr;
  GetClientRect(parent, &pr);
  POINT old;
  OffsetViewportOrgEx(dc, -at.x, -at.y, &old);
  // The grandparent first: the painter copies the DC when it starts and
  // puts its copy back at the end.
  if (pc->lTransparent()) paintParentUnder(parent, dc);
  {
    // The painter covers the parent's whole client area. Its scope ends before the viewport is
    // restored, so it finishes while the offset is still in force.
    GdiPainter p(dc, pr.right, pr.bottom, pc->oFont(), pc->FontScaleFactor());
    paintControl(*pc, p, parent);
  }
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void paintControl(Control& c, Painter& p, HWND hwnd) {
  // Each type is tried in turn. A glass button also gets its hover state (tracking), its pressed
  // state (down), focus and enabled state. Every other control paints only its background, plus a
  // frame when it is a Bevel.
  if (auto* label = dynamic_cast<Label*>(&c)) {
    label->kitPaintBackground(p);
    label->kitPaintText(p);
  } else if (auto* box = dynamic_cast<GroupBox*>(&c)) {
    box->kitPaint(p);
  } else if (auto* image = dynamic_cast<ImageBox*>(&c)) {
    image->kitPaint(p);
  } else if (auto* glass = dynamic_cast<GlassButton*>(&c)) {
    WindowData* d = dataOf(hwnd);
    glass->kitPaint(p, d && d->tracking, d && d->down, GetFocus() == hwnd, IsWindowEnabled(hwnd) != FALSE);
  } else {
    c.kitPaintBackground(p);
    if (auto* bevel = dynamic_cast<Bevel*>(&c)) bevel->kitPaintFrame(p);
  }
}

// BeginPaint and EndPaint always pair up, even when nothing is drawn, so the update region is
// validated and WM_PAINT is not resent. A window with no control, or with a zero width or height,
// stays unpainted.
void onPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  Control* c = controlOf(hwnd);
  if (c && r.right > 0 && r.bottom > 0) {
    // Drawn off screen first: labels over gradients never flicker.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    // When the pane is transparent or has no pane colour, the parent's drawing goes into the
    // bitmap first, and this control then draws over it.
    if (c->lTransparent() || c->nClrPane() == CLR_NONE) paintParentUnder(hwnd, mem);
    {
      GdiPainter p(mem, r.right, r.bottom, c->oFont(), c->FontScaleFactor());
      paintControl(*c, p, hwnd);
    }
    BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
    // The old bitmap is selected back first, because GDI cannot delete a bitmap that is still
    // selected into a DC.
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  EndPaint(hwnd, &ps);
}

// ---------------------------------------------------------------- messages

bool isForm(HWND hwnd) { return dynamic_cast<Form*>(controlOf(hwnd)) != nullptr; }

// Whether a released mouse button (its message's lParam) is inside the window.
bool releasedInside(HWND hwnd, LPARAM lp) {
  // The coordinates are signed 16-bit values. Casting them to short keeps negative values, which a
  // captured mouse released left of or above the window produces.
  POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  RECT r;
  GetClientRect(hwnd, &r);
  return PtInRect(&r, pt) != FALSE;
}

// Messages every kit window answers alike, panes and system controls.
bool commonMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Returns true with result set when the message is handled here. False lets the calling window
  // procedure carry on with it.
  switch (msg) {
    case WM_SETCURSOR:
      // While the application is busy, every kit window shows the wait cursor. Returning TRUE
      // stops the system from setting the class cursor over it.
      if (!Application().lBusy()) return false;
      SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
      result = TRUE;
      return true;
    case WM_COMMAND:
      // Only a command from a child control carries that child's HWND in lParam. A zero lParam is
      // left to the caller. The notification code in the high word goes to the child's own
      // onCommand.
      if (lp) {
        if (WindowData* child = dataOf(reinterpret_cast<HWND>(lp)); child && child->onCommand) {
          child->onCommand(HIWORD(wp));
          result = 0;
          return true;
        }
      }
      return false;
    case WM_NOTIFY: {
      // The notification goes to the child that sent it, and that child's onNotify return value
      // becomes the message result.
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (WindowData* child = nm ? dataOf(nm->hwndFrom) : nullptr; child && child->onNotify) {
        result = child->onNotify(nm);
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX: {
      HWND child = reinterpret_cast<HWND>(lp);
      HDC dc = reinterpret_cast<HDC>(wp);
      Control* c = controlOf(child);
      if (!c) return false;
      // Edit controls and list boxes keep the brush DefWindowProcW returns. Only their text colour
      // is changed.
      if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) {
        result = DefWindowProcW(hwnd, msg, wp, lp);
        SetTextColor(dc, toColorref(c->nClrText()));
        return true;
      }
      SetTextColor(dc, toColorref(c->nClrText()));
      // Check boxes and read-only edits sit on their parent's pane colour.
      Control* parent = controlOf(hwnd);
      // The pane colour is the parent's when the parent is a kit control with a pane colour, and
      // clBtnFace otherwise.
      Color pane = parent && parent->nClrPane() != CLR_NONE ? parent->nClrPane() : clBtnFace;
      SetBkColor(dc, toColorref(pane));
      // The returned brush must outlive this message, so one brush per colour is created on first
      // use and reused for every later message.
      static std::map<Color, HBRUSH> brushes;
      HBRUSH& brush = brushes[pane];
      if (!brush) brush = CreateSolidBrush(toColorref(pane));
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    default: return false;
  }
}

LRESULT CALLBACK paneProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (commonMessage(hwnd, msg, wp, lp, result)) return result;
  WindowData* d = dataOf(hwnd);
  Control* c = d ? d->control : nullptr;
  switch (msg) {
    // Background erasing is skipped because onPaint covers the whole client area from its
    // off-screen bitmap.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: onPaint(hwnd); return 0;
    case WM_SIZE:
      if (c) c->kitResized();
      return 0;
    case WM_MOUSEMOVE:
      // The first move over a glass button arms leave tracking. The tracking flag drives the hover
      // look and stops the call from being repeated on every move.
      if (d && !d->tracking && dynamic_cast<GlassButton*>(c)) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&t);
        d->tracking = true;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      if (d) {
        d->tracking = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (d && dynamic_cast<GlassButton*>(c)) {
        d->down = true;
        // Capture makes the button-up arrive even when it is released outside. Focus is taken only
        // when the button is a tab stop.
        SetCapture(hwnd);
        if (d->tabStop) SetFocus(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      }
      break;
    case WM_LBUTTONUP: {
      // After a glass-button press, a click happens only if the release is inside. Any other
      // non-form pane reports kitClicked for an inside release even without a press.
      const bool inside = releasedInside(hwnd, lp);
      if (d && d->down) {
        d->down = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        if (inside)
          if (auto* b = dynamic_cast<ButtonBase*>(c)) b->Click();
        return 0;
      }
      if (c && inside && !isForm(hwnd)) c->kitClicked();
      return 0;
    }
    case WM_KEYUP:
      // Space presses the focused button, on its release as Qt's do.
      if (wp == VK_SPACE)
        if (auto* b = dynamic_cast<GlassButton*>(c)) {
          b->Click();
          return 0;
        }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (dynamic_cast<GlassButton*>(c)) InvalidateRect(hwnd, nullptr, FALSE);
      if (msg == WM_SETFOCUS && isForm(hwnd)) formActivated(hwnd);
      return 0;
    case WM_CLOSE:
      // A closed form runs its close event and is only hidden. Returning without calling
      // DefWindowProcW keeps the window alive.
      if (auto* form = dynamic_cast<Form*>(c)) {
        form->kitCloseEvent();
        ShowWindow(hwnd, SW_HIDE);
        return 0;
      }
      break;
    case WM_SHOWWINDOW:
      // A modal form hidden by code (not closed) ends its modal run.
      if (!wp && lp == 0)
        if (auto* form = dynamic_cast<Form*>(c)) form->kitHidden();
      break;
    case WM_ACTIVATE:
      // On activation, formActivated takes over and DefWindowProcW's own focus handling is
      // skipped. On deactivation, the focused descendant is kept in lastFocus.
      if (LOWORD(wp) != WA_INACTIVE && isForm(hwnd)) {
        formActivated(hwnd);
        return 0;
      }
      if (LOWORD(wp) == WA_INACTIVE && d) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) d->lastFocus = focus;
      }
      break;
    case WM_SYSCOMMAND:
      // Alt released alone, or with a key no button took, would put a form
      // (which has no menu) into menu mode and swallow the keys after it;
      // Alt+Space still opens the window menu.
      if ((wp & 0xFFF0) == SC_KEYMENU && lp != ' ' && isForm(hwnd)) return 0;
      break;
    // The pane asks for every key, including Tab and Enter, instead of leaving them to dialog
    // navigation.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    // The data is freed here, and the break still lets DefWindowProcW finish the destruction.
    case WM_NCDESTROY: dropData(hwnd); break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK systemProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WindowData* d = dataOf(hwnd);
  // base is the control's own procedure, saved at subclassing. DefWindowProcW is the fallback once
  // the data is gone.
  WNDPROC base = d ? d->systemProc : DefWindowProcW;
  LRESULT result = 0;
  if (commonMessage(hwnd, msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_LBUTTONUP: {
      // The control handles the release first, and only then does the kit hear of the click, and
      // only for a release inside it.
      const LRESULT r = CallWindowProcW(base, hwnd, msg, wp, lp);
      if (d && d->control && d->reportsClicks && releasedInside(hwnd, lp)) d->control->kitClicked();
      return r;
    }
    case WM_SIZE: {
      const LRESULT r = CallWindowProcW(base, hwnd, msg, wp, lp);
      if (d && d->onResize) d->onResize();
      return r;
    }
    case WM_NCDESTROY: {
      // The original procedure goes back in before the data is dropped, so any later message
      // reaches the control directly and never finds this procedure without data.
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
      dropData(hwnd);
      return CallWindowProcW(base, hwnd, msg, wp, lp);
    }
    default: break;
  }
  return CallWindowProcW(base, hwnd, msg, wp, lp);
}

}  // namespace

WindowData* dataOf(HWND hwnd) {
  // A null handle yields null without a property lookup.
  return hwnd ? static_cast<WindowData*>(GetPropW(hwnd, kDataProp)) : nullptr;
}

std::wstring wideText(HWND hwnd) {
  const int n = GetWindowTextLengthW(hwnd);
  // The buffer holds one more unit for the terminating null. It is then cut to the count actually
  // copied, and to empty when nothing was copied.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

std::string windowText(HWND hwnd) { return hwnd ? fromWide(wideText(hwnd)) : std::string(); }

Control* controlOf(HWND hwnd) {
  WindowData* d = dataOf(hwnd);
  return d ? d->control : nullptr;
}

HICON& applicationIcon() {
  // The icon is null until set. makePaneWindow applies it to each form created after that.
  static HICON icon = nullptr;
  return icon;
}

void showIcon(HWND form, HICON icon) {
  // The same icon serves as both the large and the small one.
  SendMessageW(form, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(form, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

const wchar_t* paneClassName() { return L"QuorelKitPane"; }
const wchar_t* formClassName() { return L"QuorelKitForm"; }

// The parking window is one hidden popup, created on first use. Child windows are created under it
// before attachWindow gives them their real parent. WS_EX_TOOLWINDOW keeps it off the taskbar.
HWND parkingWindow() {
  static HWND parking = nullptr;
  if (!parking) {
    registerClasses();
    parking = CreateWindowExW(WS_EX_TOOLWINDOW, paneClassName(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              instance(), nullptr);
  }
  return parking;
}

bool hasClass(HWND hwnd, const wchar_t* name) {
  // Class names are compared without regard to case. A name longer than 63 characters is truncated
  // and so never matches.
  wchar_t cls[64] = {};
  return GetClassNameW(hwnd, cls, 64) > 0 && lstrcmpiW(cls, name) == 0;
}

HWND makeSystemWindow(const wchar_t* className, DWORD style, DWORD exStyle) {
  // The control starts hidden, with zero size, under the parking window. Its data is attached
  // before subclassing, and the old procedure returned by SetWindowLongPtrW is saved for
  // systemProc to forward to.
  HWND hwnd = CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0,
                              parkingWindow(), nullptr, instance(), nullptr);
  WindowData* d = newData(hwnd);
  d->systemProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc)));
  return hwnd;
}

// ---------------------------------------------------------------- Native_p.h

WindowHandle makePaneWindow(PaneKind kind) {
  registerClasses();
  HWND hwnd;
  // A form is a top-level overlapped window at the default position with a 100-by-100 size. Any
  // other kind is a hidden child pane whose WS_EX_CONTROLPARENT lets dialog navigation step into
  // its children.
  if (kind == PaneKind::Form) {
    hwnd = CreateWindowExW(0, formClassName(), L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                           CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance(), nullptr);
    if (applicationIcon()) showIcon(hwnd, applicationIcon());
  } else {
    hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, paneClassName(), L"",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, parkingWindow(), nullptr,
                           instance(), nullptr);
  }
  WindowData* d = newData(hwnd);
  // Only glass buttons take the focus among the self-drawn windows.
  d->focusable = kind == PaneKind::GlassButton;
  d->reportsClicks = kind != PaneKind::GlassButton;
  return toHandle(hwnd);
}

void attachWindow(WindowHandle window, Control* control, WindowHandle parent) {
  HWND hwnd = toHwnd(window);
  // The control is recorded first, so the window's messages find it from then on. The window stays
  // hidden until showWindow.
  if (WindowData* d = dataOf(hwnd)) d->control = control;
  if (parent) SetParent(hwnd, toHwnd(parent));
  ShowWindow(hwnd, SW_HIDE);
}

void releaseWindow(WindowHandle window) {
  HWND hwnd = toHwnd(window);
  // The control is cleared before destruction, so messages sent while the window is destroyed
  // reach no control. WM_NCDESTROY then frees the data.
  if (WindowData* d = dataOf(hwnd)) d->control = nullptr;
  DestroyWindow(hwnd);
}

namespace {

bool isTopLevel(HWND hwnd) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) == 0; }

}  // namespace

Rect windowRect(WindowHandle window) {
  HWND hwnd = toHwnd(window);
  // A top-level window reports its client area in screen coordinates. A child reports its window
  // rectangle in its parent's client coordinates: a child spanning screen (110,220)-(210,250)
  // under a client origin at (100,200) gives {10,20,100,30}.
  if (isTopLevel(hwnd)) {
    // A form's rectangle is its client area on the screen.
    RECT c;
    GetClientRect(hwnd, &c);
    POINT at{0, 0};
    ClientToScreen(hwnd, &at);
    return {at.x, at.y, c.right, c.bottom};
  }
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void setWindowRect(WindowHandle window, const Rect& r) {
  HWND hwnd = toHwnd(window);
  if (isTopLevel(hwnd)) {
    // The rectangle given is the client area. AdjustWindowRectEx grows it by frame and caption,
    // with no menu, so the form's client area ends up exactly r.
    RECT w{r.nLeft, r.nTop, r.nLeft + r.nWidth, r.nTop + r.nHeight};
    AdjustWindowRectEx(&w, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, w.left, w.top, w.right - w.left, w.bottom - w.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  SetWindowPos(hwnd, nullptr, r.nLeft, r.nTop, r.nWidth, r.nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect clientRect(WindowHandle window) {
  HWND hwnd = toHwnd(window);
  RECT c;
  GetClientRect(hwnd, &c);
  const WindowData* d = dataOf(hwnd);
  // The top margin is cut off the client area and clamped to its height. A margin of 24 on a
  // 100x80 client gives {0,24,100,56}; on a client 10 high it gives {0,10,100,0}.
  const int top = d ? std::min<int>(d->topMargin, c.bottom) : 0;
  return {0, top, c.right, c.bottom - top};
}

Rect rectInTopLevel(WindowHandle window) {
  HWND hwnd = toHwnd(window);
  RECT r;
  GetWindowRect(hwnd, &r);
  HWND root = GetAncestor(hwnd, GA_ROOT);
  POINT at{0, 0};
  // The position is the window's client origin in the root's client coordinates, and the size is
  // the whole window rectangle.
  MapWindowPoints(hwnd, root, &at, 1);
  if (hwnd == root) at = {0, 0};
  return {at.x, at.y, r.right - r.left, r.bottom - r.top};
}

void setClientTopMargin(WindowHandle window, int pixels) {
  // A negative margin is stored as zero.
  if (WindowData* d = dataOf(toHwnd(window))) d->topMargin = std::max(0, pixels);
}

void showWindow(WindowHandle window, bool visible) {
  HWND hwnd = toHwnd(window);
  WindowData* d = dataOf(hwnd);
  // The system's controls take the font of their control (own or inherited)
  // when they come on screen.
  if (visible && d && d->systemProc && !d->hasFont) SendMessageW(hwnd, WM_SETFONT,
                                                                 reinterpret_cast<WPARAM>(effectiveFont(hwnd)), FALSE);
  if (isTopLevel(hwnd)) {
    // A top-level window is shown activated. A child uses SW_SHOWNA so that showing it does not
    // activate anything.
    ShowWindow(hwnd, visible ? SW_SHOW : SW_HIDE);
    return;
  }
  ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool shownInTopLevel(WindowHandle window) {
  // The walk checks the window and each parent below the top-level window. Any hidden one gives
  // false, and the top-level window's own visibility is not checked.
  for (HWND h = toHwnd(window); h && !isTopLevel(h); h = GetParent(h))
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE)) return false;
  return true;
}

void enableWindow(WindowHandle window, bool enabled) { EnableWindow(toHwnd(window), enabled ? TRUE : FALSE); }

void setTabStop(WindowHandle window, bool tabStop) {
  if (WindowData* d = dataOf(toHwnd(window))) d->tabStop = tabStop;
}

void setToolTip(WindowHandle window, const std::string& tip) {
  HWND hwnd = toHwnd(window);
  WindowData* d = dataOf(hwnd);
  if (!d) return;
  // The tooltip window is created on the first non-empty tip. Clearing a tip on a window that
  // never had one does nothing.
  if (!d->toolTip) {
    if (tip.empty()) return;
    d->toolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance(), nullptr);
  }
  d->toolTipText = toWide(tip);
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = hwnd;
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
  ti.lpszText = d->toolTipText.data();
  // The old tool is removed first, so repeated calls replace the tip instead of adding another,
  // and an empty tip only removes it. TTF_SUBCLASS lets the tooltip watch the window's mouse
  // messages.
  SendMessageW(d->toolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (!tip.empty()) SendMessageW(d->toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void setWindowText(WindowHandle window, std::string_view cp1252) {
  SetWindowTextW(toHwnd(window), toDisplayWide(cp1252).c_str());
}

void setApplicationModal(WindowHandle window, bool modal) {
  HWND hwnd = toHwnd(window);
  WindowData* d = dataOf(hwnd);
  if (!d) return;
  if (modal) {
    // Only the windows this call actually disabled are remembered. Ending the modal run therefore
    // re-enables those alone and leaves windows disabled beforehand as they were.
    d->disabled = disableOtherWindows(hwnd);
  } else {
    enableWindows(d->disabled);
    d->disabled.clear();
  }
}

void focusWindow(WindowHandle window) { SetFocus(toHwnd(window)); }
bool windowHasFocus(WindowHandle window) { return GetFocus() == toHwnd(window); }

WindowHandle focusedWindow() {
  // A system control's inner window (a drop-down's edit) stands for it.
  for (HWND h = GetFocus(); h; h = GetParent(h))
    if (controlOf(h)) return toHandle(h);
  return nullptr;
}

void updateWindow(WindowHandle window) { InvalidateRect(toHwnd(window), nullptr, FALSE); }

void repaintWindow(WindowHandle window) {
  // Unlike updateWindow, which only invalidates, this repaints the window and all its children
  // before returning.
  RedrawWindow(toHwnd(window), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void setWindowFont(WindowHandle window, const Font& font, double factor) {
  HWND hwnd = toHwnd(window);
  WindowData* d = dataOf(hwnd);
  if (!d) return;
  // hasFont stops showWindow from later replacing this font with the inherited one.
  d->hasFont = true;
  if (d->systemProc) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(makeFont(font, factor)), FALSE);
  InvalidateRect(hwnd, nullptr, FALSE);
}

Color defaultTextColor(WindowHandle) {
  const COLORREF c = GetSysColor(COLOR_WINDOWTEXT);
  return RGB(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The colour itself is not kept here. Invalidating makes the next paint and WM_CTLCOLOR handling
// read the control's current text colour.
void setWindowTextColor(WindowHandle window, Color) { InvalidateRect(toHwnd(window), nullptr, FALSE); }

TextExtent measureText(WindowHandle window, std::string_view cp1252, int wrapWidth) {
  HWND hwnd = toHwnd(window);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, effectiveFont(hwnd));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  std::wstring text = toDisplayWide(cp1252);
  TextExtent out;
  // With a wrap width, DrawTextW wraps at that width and returns the bounding size. Empty text
  // becomes a space, so it still measures one line.
  if (wrapWidth > 0) {
    RECT r{0, 0, wrapWidth, 0};
    if (text.empty()) text = L" ";
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    out = {r.right - r.left, r.bottom - r.top};
  } else {
    // Without wrapping, the text is split on CRLF, which toDisplayWide guarantees. Width is the
    // widest line and height is tmHeight times the line count, so "ab\ncd" gives two lines. Fully
    // empty text measures one space.
    int lines = 0, widest = 0;
    std::size_t start = 0;
    while (true) {
      const std::size_t end = text.find(L"\r\n", start);
      const std::wstring_view line(text.data() + start, (end == std::wstring::npos ? text.size() : end) - start);
      SIZE s{0, 0};
      GetTextExtentPoint32W(dc, line.empty() && text.empty() ? L" " : line.data(),
                            line.empty() && text.empty() ? 1 : static_cast<int>(line.size()), &s);
      widest = std::max<int>(widest, s.cx);
      ++lines;
      if (end == std::wstring::npos) break;
      start = end + 2;
    }
    out = {widest, static_cast<int>(tm.tmHeight) * lines};
  }
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return out;
}

int lineHeight(WindowHandle window) {
  HWND hwnd = toHwnd(window);
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, effectiveFont(hwnd));
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return static_cast<int>(tm.tmHeight);
}

// ---------------------------------------------------------------- modal runs

std::vector<HWND> disableOtherWindows(HWND except) {
  // Walk carries the excluded window and the result list through LPARAM, because the lambda
  // captures nothing and so can convert to the callback pointer. Only the calling thread's
  // top-level windows are visited.
  struct Walk {
    HWND except;
    std::vector<HWND> out;
  } walk{except, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM lp) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(lp);
        if (h != w->except && IsWindowVisible(h) && IsWindowEnabled(h)) {
          w->out.push_back(h);
          EnableWindow(h, FALSE);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  return walk.out;
}

void enableWindows(const std::vector<HWND>& windows) {
  // IsWindow skips windows destroyed during the modal run.
  for (HWND h : windows)
    if (IsWindow(h)) EnableWindow(h, TRUE);
}

}  // namespace detail

}  // namespace kit
