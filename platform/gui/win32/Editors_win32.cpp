// The value editors on Win32: the number edit is a system EDIT that lets
// through only what its mask reads; the date edit is the system's date
// picker in the application's date format.
#include "platform/gui/Editors.h"

#include <algorithm>

#include "platform/core/Value.h"
#include "platform/gui/win32/Win32Kit_p.h"

#include <commctrl.h>

namespace kit {

namespace {

constexpr UINT_PTR kMaskSubclass = 1;

// The text the edit would hold with its selection replaced by these
// characters.
std::wstring withSelectionReplaced(HWND edit, std::wstring_view typed) {
  std::wstring text = detail::wideText(edit);
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::min<DWORD>(std::max(start, end), static_cast<DWORD>(text.size()));
  return text.substr(0, start) + std::wstring(typed) + text.substr(end);
}

std::wstring clipboardText(HWND owner) {
  std::wstring out;
  if (!OpenClipboard(owner)) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
    if (const auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      out = p;
      GlobalUnlock(h);
    }
  CloseClipboard();
  return out;
}

}  // namespace

// ---------------------------------------------------------------- MaskedEdit

namespace {

// Typing and pasting let through only a text the mask reads, as the other
// toolkit's validator does; leaving the edit and Enter show the number
// through the mask again.
LRESULT CALLBACK maskedEditProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, maskedEditProc, kMaskSubclass);
  auto* edit = reinterpret_cast<MaskedEdit*>(ref);
  // Once the control is going, its window's last messages are the system's.
  if (detail::controlOf(hwnd) != edit) return DefSubclassProc(hwnd, msg, wp, lp);
  const auto reads = [edit](const std::wstring& text) {
    double value = 0;
    return NumberMask::parse(edit->cPicture()).read(fromWide(text), value);
  };
  switch (msg) {
    case WM_CHAR: {
      const auto c = static_cast<wchar_t>(wp);
      if (c == L'\r') {
        edit->Value(edit->Value().asNumber());
        return 0;
      }
      if (c < L' ') break;  // Backspace and the control keys
      if (!reads(withSelectionReplaced(hwnd, std::wstring_view(&c, 1)))) return 0;
      break;
    }
    case WM_PASTE:
      if (!reads(withSelectionReplaced(hwnd, clipboardText(hwnd)))) return 0;
      break;
    case WM_KEYDOWN:
      if (wp == VK_RETURN) edit->Value(edit->Value().asNumber());
      break;
    case WM_SETFOCUS: {
      const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
      // Typing replaces the number shown; posted, so that a click placing
      // the caret does not undo it.
      PostMessageW(hwnd, EM_SETSEL, 0, -1);
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
      edit->Value(edit->Value().asNumber());
      return r;
    }
    default: break;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

MaskedEdit::MaskedEdit(Control* parent)
    : Control(parent, parent,
              toHandle(detail::makeSystemWindow(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT,
                                                WS_EX_CLIENTEDGE))) {
  HWND edit = hwndOf(this);
  cPicture("@E 999,999.99");
  SetWindowSubclass(edit, maskedEditProc, kMaskSubclass, reinterpret_cast<DWORD_PTR>(this));
  detail::dataFor(this).onCommand = [this](int code) {
    if (code == EN_CHANGE && !detail::dataFor(this).quiet && OnChange) OnChange(*this);
  };
  Value(0.0);
}

void MaskedEdit::cPicture(std::string mask) {
  double current = 0;
  const bool had = !mask_.empty() && parsed_.read(cText(), current);
  mask_ = std::move(mask);
  parsed_ = NumberMask::parse(mask_);
  if (had) Value(current);
}

kit::Value MaskedEdit::Value() const {
  double v = 0;
  if (!parsed_.read(cText(), v)) v = 0;
  return kit::Value::number(v, parsed_.decimals);
}

void MaskedEdit::Value(double value) {
  // A number too wide for the mask shows as asterisks, which are no number:
  // the edit keeps it as text for the eye, the value reads 0.
  const std::wstring shown = toWide(parsed_.format(value));
  HWND edit = hwndOf(this);
  if (detail::wideText(edit) == shown) return;
  detail::QuietChange quiet(detail::dataFor(this).quiet);
  SetWindowTextW(edit, shown.c_str());
}

std::string MaskedEdit::cText() const { return detail::windowText(hwndOf(this)); }

// ---------------------------------------------------------------- DateEdit

namespace {

// The picker's format: the application's date format, or a blank for the
// empty date.
void applyDateFormat(HWND picker, bool empty) {
  const std::wstring format = empty ? std::wstring(L"' '") : toWide(qtDateFormat(dateFormat()));
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format.c_str()));
}

Date pickerDate(HWND picker) {
  SYSTEMTIME st{};
  if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID) return Date{};
  return Date::fromYmd(st.wYear, st.wMonth, st.wDay);
}

}  // namespace

// The empty date is the picker's "none" (its check box cleared), shown as a
// blank; checking it, or picking a date, brings the format back.
DateEdit::DateEdit(Control* parent)
    : Control(parent, parent,
              toHandle(detail::makeSystemWindow(DATETIMEPICK_CLASSW, WS_TABSTOP | DTS_SHORTDATEFORMAT | DTS_SHOWNONE))) {
  HWND picker = hwndOf(this);
  detail::WindowData& d = detail::dataFor(this);
  d.onNotify = [this, picker](NMHDR* nm) -> LRESULT {
    if (nm->code == DTN_DATETIMECHANGE) {
      const auto* change = reinterpret_cast<NMDATETIMECHANGE*>(nm);
      detail::dataFor(this).noDate = change->dwFlags != GDT_VALID;
      applyDateFormat(picker, change->dwFlags != GDT_VALID);
      if (!detail::dataFor(this).quiet && OnChange) OnChange(*this);
    }
    return 0;
  };
  Value(Date{});
}

Date DateEdit::Value() const {
  if (detail::dataFor(this).noDate) return Date{};
  return pickerDate(hwndOf(this));
}

void DateEdit::Value(Date date) {
  HWND picker = hwndOf(this);
  detail::QuietChange quiet(detail::dataFor(this).quiet);
  applyDateFormat(picker, date.empty());
  detail::dataFor(this).noDate = date.empty();
  if (date.empty()) {
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0);
    return;
  }
  int y = 0, m = 0, day = 0;
  date.ymd(y, m, day);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(day);
  SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

std::string DateEdit::cText() const {
  const Date d = Value();
  return d.empty() ? std::string(" ") : formatDate(d);
}

}  // namespace kit
