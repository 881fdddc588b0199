// xinput_probe: a popup window that writes down every key it is sent, for
// the tests of real X input to Wine windows (xinput-test.sh).
//
//   xinput_probe LOG_FILE [CAPTION]
//
// Each WM_KEYDOWN / WM_SYSKEYDOWN appends "KEYDOWN 0D" / "SYSKEYDOWN 47" (the
// virtual key in hex, then " ext" for an extended key and " alt" with Alt
// held), each WM_CHAR / WM_SYSCHAR "CHAR 0031" / "SYSCHAR 0067" (the UTF-16
// unit in hex). The window shows the text typed since the last Enter in a
// Static (id 100), and keeps it when Enter comes. Below it, for winshot: a
// group box (id 200) holding a Static (id 201), and a hidden Static (id 300).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;
HWND g_label = nullptr;
std::wstring g_line;
bool g_lineDone = false;

void record(const char* what, unsigned value, int digits, LPARAM lParam, bool withFlags) {
  std::string line = what;
  line += ' ';
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) line += "0123456789ABCDEF"[(value >> shift) & 0xF];
  if (withFlags && (lParam & (1 << 24))) line += " ext";
  if (withFlags && (lParam & (1 << 29))) line += " alt";
  line += '\n';
  DWORD written = 0;
  ::WriteFile(g_log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void typed(wchar_t c) {
  if (c == L'\r') {
    g_lineDone = true;
    return;
  }
  if (c < L' ') return;
  if (g_lineDone) g_line.clear();
  g_lineDone = false;
  g_line += c;
  ::SetWindowTextW(g_label, g_line.c_str());
}

LRESULT CALLBACK probe(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      record("KEYDOWN", static_cast<unsigned>(wParam), 2, lParam, true);
      return 0;
    case WM_SYSKEYDOWN:
      record("SYSKEYDOWN", static_cast<unsigned>(wParam), 2, lParam, true);
      return 0;
    case WM_CHAR:
      record("CHAR", static_cast<unsigned>(wParam), 4, lParam, false);
      typed(static_cast<wchar_t>(wParam));
      return 0;
    case WM_SYSCHAR:
      record("SYSCHAR", static_cast<unsigned>(wParam), 4, lParam, false);
      return 0;
    case WM_SYSKEYUP:
      return 0;  // no menu mode on Alt's release
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(w, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argc < 2) {
    std::fputs("usage: xinput_probe LOG_FILE [CAPTION]\n", stderr);
    return 2;
  }
  g_log = ::CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (g_log == INVALID_HANDLE_VALUE) {
    std::fputs("xinput_probe: the log cannot be written\n", stderr);
    return 1;
  }
  const std::wstring caption = argc > 2 ? argv[2] : L"Quorel xinput probe";
  ::LocalFree(argv);

  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW type{};
  type.lpfnWndProc = probe;
  type.hInstance = instance;
  type.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  type.lpszClassName = L"QuorelXInputProbe";
  ::RegisterClassW(&type);
  HWND window = ::CreateWindowExW(0, type.lpszClassName, caption.c_str(), WS_POPUP | WS_BORDER, 100, 80, 480, 200,
                                  nullptr, nullptr, instance, nullptr);
  g_label = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, 20, 40, 440, 40, window,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), instance, nullptr);
  HWND group = ::CreateWindowExW(0, L"BUTTON", L"Teclas", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 20, 100, 300, 80,
                                 window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(200)), instance, nullptr);
  ::CreateWindowExW(0, L"STATIC", L"\u00DAltima tecla", WS_CHILD | WS_VISIBLE, 10, 30, 200, 20, group,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(201)), instance, nullptr);
  ::CreateWindowExW(0, L"STATIC", L"oculto", WS_CHILD, 340, 100, 100, 20, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(300)), instance, nullptr);
  ::ShowWindow(window, SW_SHOW);
  ::SetForegroundWindow(window);
  ::SetFocus(window);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  ::CloseHandle(g_log);
  return 0;
}
