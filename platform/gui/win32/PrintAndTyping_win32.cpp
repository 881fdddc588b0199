// The library's screen helpers on Win32: a picture of a form on the
// printer, and characters posted to the focused edit.
#include "platform/gui/PrintAndTyping.h"

#include <vector>

#include "platform/gui/Gui.h"
#include "platform/gui/win32/Win32Kit_p.h"

#include <commdlg.h>

namespace kit {

namespace {

// A picture of a screen rectangle as top-down 32-bit pixels.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;
};

// The negative height asks for top-down rows. At 32 bits, each pixel takes 4 bytes, which is why
// grabScreen sizes its buffer as width*height*4.
BITMAPINFO shotInfo(int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  return bi;
}

Shot grabScreen(int x, int y, int width, int height) {
  Shot shot;
  // A non-positive size, or a failed GetDIBits, leaves width at 0. Callers test width to tell that
  // no picture was taken.
  if (width <= 0 || height <= 0) return shot;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, width, height, screen, x, y, SRCCOPY | CAPTUREBLT);
  // The bitmap is deselected before GetDIBits, which needs it not to be selected into a DC.
  SelectObject(mem, old);
  BITMAPINFO bi = shotInfo(width, height);
  shot.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  if (GetDIBits(mem, bmp, 0, static_cast<UINT>(height), shot.pixels.data(), &bi, DIB_RGB_COLORS)) {
    shot.width = width;
    shot.height = height;
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return shot;
}

}  // namespace

void printFormPicture(Form* oForm) {
  // The busy flag shows the wait cursor while the screen is grabbed.
  Application().lBusy(true);
  Shot shot;
  if (oForm && oForm->hWnd() && oForm->lShowing()) {
    HWND w = hwndOf(oForm);
    POINT client{0, 0};
    ClientToScreen(w, &client);
    RECT c;
    GetClientRect(w, &c);
    const auto [fw, fh] = Form::frameSize(oForm->nBorderStyle());
    const int width = c.right + static_cast<int>(fw * oForm->ScaleFactor());
    const int height = c.bottom + static_cast<int>(fh * oForm->ScaleFactor());
    // The grab starts 10 pixels left of and 25 above the client origin, so a client at (200,150)
    // is grabbed from (190,125). Without a showing form, the whole primary screen is taken.
    shot = grabScreen(client.x - 10, client.y - 25, width, height);
  } else {
    shot = grabScreen(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  Application().lBusy(false);
  if (shot.width == 0) return;

  // The default printer, turned to landscape; none installed: nothing to do.
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  // PD_RETURNDEFAULT fills in the default printer's settings without a dialog. The second
  // PrintDlgW call then opens the dialog with landscape already set.
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlgW(&pd) || !pd.hDevMode) return;
  if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode))) {
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    mode->dmFields |= DM_ORIENTATION;
    GlobalUnlock(pd.hDevMode);
  }
  Form* active = Application().ActiveForm();
  pd.hwndOwner = active && active->lShowing() ? hwndOf(active) : nullptr;
  pd.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
  ModalWatch::reportWhenRunning(ModalDialog::Kind::PrintPreview, nullptr, nullptr);
  const BOOL chosen = PrintDlgW(&pd);
  // Both handles are freed whether or not a printer was chosen.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (!chosen || !pd.hDC) return;

  const std::wstring name = toWide("Impresi\xF3n de pantalla");
  DOCINFOW doc{};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = name.c_str();
  if (StartDocW(pd.hDC, &doc) > 0) {
    StartPage(pd.hDC);
    const int pageW = GetDeviceCaps(pd.hDC, HORZRES), pageH = GetDeviceCaps(pd.hDC, VERTRES);
    const BITMAPINFO bi = shotInfo(shot.width, shot.height);
    // HALFTONE smooths the scaling. The picture is stretched to fill the area without keeping its
    // aspect ratio.
    SetStretchBltMode(pd.hDC, HALFTONE);
    // From 100 pixels in to the page's far corner, as on the preview.
    StretchDIBits(pd.hDC, 100, 100, pageW - 101, pageH - 101, 0, 0, shot.width, shot.height, shot.pixels.data(),
                  &bi, DIB_RGB_COLORS, SRCCOPY);
    EndPage(pd.hDC);
    EndDoc(pd.hDC);
  }
  DeleteDC(pd.hDC);
}

bool typeIntoFocusedEdit(const std::vector<int>& codes) {
  HWND focus = GetFocus();
  if (!focus) return false;
  wchar_t cls[32] = {};
  GetClassNameW(focus, cls, 32);
  // Only a focused edit control, or a class whose name begins with "RichEdit" in any case, takes
  // the characters.
  if (!detail::hasClass(focus, WC_EDITW) && _wcsnicmp(cls, L"RichEdit", 8) != 0) return false;
  for (int code : codes) {
    wchar_t c = 0;
    // Codes 0 to 255 are read as code page 1252 bytes, codes up to 0xFFFF as UTF-16 units, and any
    // other code is skipped. Each character is posted with a repeat count of 1, so it arrives
    // after this returns.
    if (code >= 0 && code < 256) {
      const char byte = static_cast<char>(code);
      const std::wstring wide = toWide(std::string_view(&byte, 1));
      if (wide.empty()) continue;
      c = wide.front();
    } else if (code > 0 && code < 0x10000) {
      c = static_cast<wchar_t>(code);
    } else {
      continue;
    }
    PostMessageW(focus, WM_CHAR, c, 1);
  }
  // True only means the focused window qualified, even when every code was skipped.
  return true;
}

}  // namespace kit
