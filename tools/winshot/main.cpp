// winshot: a window on this desktop as a test sees it. Finds the top-level
// window whose caption holds a text (the foreground window by default) and
// prints, one JSON object a line (UTF-8):
//
//   {"window":{"title":..,"class":..,"x":..,"y":..,"width":..,"height":..},
//    "client":{"x":..,"y":..,"width":..,"height":..},"screen":{"width":..,"height":..}}
//
// the window's rectangle on the screen, its client area's relative to it and
// the screen's size; with --texts then every visible child window, depth
// first in z-order (topmost first), its place relative to the top-level
// window:
//
//   {"depth":1,"class":"Static","id":100,"text":..,"x":..,"y":..,"width":..,"height":..}
//
// and with --png a picture of the window as the screen shows it (the part
// on the screen).
//
//   winshot [--texts] [--png OUT.png] [--title TEXT] [--wait-ms N]
//
// Exit status: 0 done, 1 no such window, 2 a wrong command line, 3 the
// picture could not be written.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/NumberText.h"
#include "tools/common/JsonText.h"

namespace {

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string number(long n) { return kit::fixedText(static_cast<double>(n), 0); }

std::string className(HWND w) {
  wchar_t name[256] = {};
  const int n = ::GetClassNameW(w, name, 256);
  return utf8(std::wstring(name, static_cast<std::size_t>(n > 0 ? n : 0)));
}

// WM_GETTEXT rather than GetWindowText: the window belongs to another process,
// and only the message reaches what a control holds (an edit's contents).
// A window that does not answer in 2 s gives "".
std::string windowText(HWND w) {
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 2000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR got = 0;
  if (!::SendMessageTimeoutW(w, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             2000, &got))
    return {};
  text.resize(got < length ? got : length);
  return utf8(text);
}

std::string rectFields(const RECT& r, long dx, long dy) {
  return "\"x\":" + number(r.left - dx) + ",\"y\":" + number(r.top - dy) + ",\"width\":" + number(r.right - r.left) +
         ",\"height\":" + number(r.bottom - r.top);
}

void writeLine(const std::string& line) {
  const std::string out = line + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK matchCaption(HWND w, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  if (!::IsWindowVisible(w)) return TRUE;
  const int n = ::GetWindowTextLengthW(w);
  std::wstring caption(static_cast<std::size_t>(n) + 1, L'\0');
  caption.resize(static_cast<std::size_t>(::GetWindowTextW(w, caption.data(), n + 1)));
  if (caption.find(search.title) == std::wstring::npos) return TRUE;
  search.found = w;
  return FALSE;  // the topmost match
}

HWND findWindow(const std::optional<std::wstring>& title) {
  if (!title) return ::GetForegroundWindow();
  Search search{*title};
  ::EnumWindows(matchCaption, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void printChildren(HWND parent, const RECT& top, int depth) {
  for (HWND w = ::GetWindow(parent, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(w)) continue;  // hidden, and everything in it
    RECT r{};
    ::GetWindowRect(w, &r);
    writeLine("{\"depth\":" + number(depth) + ",\"class\":" + toolsupport::jsonString(className(w)) +
              ",\"id\":" + number(::GetDlgCtrlID(w)) + ",\"text\":" + toolsupport::jsonString(windowText(w)) + "," +
              rectFields(r, top.left, top.top) + "}");
    printChildren(w, top, depth + 1);
  }
}

CLSID pngEncoder() {
  UINT count = 0, bytes = 0;
  Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &bytes);
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  CLSID clsid{};
  if (bytes && Gdiplus::DllExports::GdipGetImageEncoders(count, bytes, codecs) == Gdiplus::Ok)
    for (UINT i = 0; i < count; ++i)
      if (std::wstring(codecs[i].MimeType) == L"image/png") clsid = codecs[i].Clsid;
  return clsid;
}

// The window's rectangle as the screen shows it (what covers the window is
// in the picture too, as a customer would see it), encoded by GDI+.
// Clipped to the screen: Wine copies nothing at all from a rectangle that
// reaches past it (a maximised window's frame does).
bool savePicture(const RECT& window, const std::wstring& path) {
  const int sx = ::GetSystemMetrics(SM_XVIRTUALSCREEN), sy = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
  const RECT screenRect{sx, sy, sx + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), sy + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  RECT r{};
  if (!::IntersectRect(&r, &window, &screenRect)) return false;
  const int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  const bool copied = ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);

  bool saved = false;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (copied && Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok) {
      const CLSID png = pngEncoder();
      saved = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &png, nullptr) == Gdiplus::Ok;
      Gdiplus::DllExports::GdipDisposeImage(image);
    }
    Gdiplus::GdiplusShutdown(token);
  }
  ::DeleteObject(bitmap);
  return saved;
}

int usage() {
  std::fputs("usage: winshot [--texts] [--png OUT.png] [--title TEXT] [--wait-ms N]\n", stderr);
  return 2;
}

}  // namespace

int main() {
  _setmode(_fileno(stdout), _O_BINARY);
  ::SetProcessDPIAware();  // rectangles in the screen's pixels

  // The wide command line: a caption or a file name in any script.
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ::LocalFree(argv);

  bool texts = false;
  std::optional<std::wstring> png, title;
  long waitMs = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == L"--texts") {
      texts = true;
    } else if (a == L"--png" && hasValue) {
      png = args[++i];
    } else if (a == L"--title" && hasValue) {
      title = args[++i];
    } else if (a == L"--wait-ms" && hasValue) {
      const std::optional<long> n = kit::parseInteger<long>(utf8(args[++i]));
      if (!n || *n < 0) return usage();
      waitMs = *n;
    } else {
      return usage();
    }
  }

  // The window may still be on its way: asked again every 50 ms up to --wait-ms.
  HWND window = findWindow(title);
  for (const ULONGLONG start = ::GetTickCount64(); !window && ::GetTickCount64() - start < static_cast<ULONGLONG>(waitMs);) {
    ::Sleep(50);
    window = findWindow(title);
  }
  if (!window) {
    std::fputs(title ? "winshot: no visible window with that caption\n" : "winshot: no foreground window\n", stderr);
    return 1;
  }

  RECT r{}, client{};
  ::GetWindowRect(window, &r);
  ::GetClientRect(window, &client);
  POINT origin{0, 0};
  ::ClientToScreen(window, &origin);
  ::OffsetRect(&client, origin.x, origin.y);
  writeLine("{\"window\":{\"title\":" + toolsupport::jsonString(windowText(window)) +
            ",\"class\":" + toolsupport::jsonString(className(window)) + "," + rectFields(r, 0, 0) +
            "},\"client\":{" + rectFields(client, r.left, r.top) + "},\"screen\":{\"width\":" +
            number(::GetSystemMetrics(SM_CXSCREEN)) + ",\"height\":" + number(::GetSystemMetrics(SM_CYSCREEN)) + "}}");
  if (texts) printChildren(window, r, 1);
  std::fflush(stdout);
  if (png && !savePicture(r, *png)) {
    std::fputs("winshot: the picture could not be written\n", stderr);
    return 3;
  }
  return 0;
}
