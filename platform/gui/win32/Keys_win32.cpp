// Keys on Win32: the system gives virtual-key codes and key flags as they
// are; the character of a key comes from the keyboard layout in use.
#include "platform/gui/Keys.h"

#include <optional>

#include "platform/gui/win32/Win32Kit_p.h"

namespace kit {

namespace {

std::optional<KeyboardLayout>& layoutSetting() {
  static std::optional<KeyboardLayout> layout;
  return layout;
}

// The key message's flags: repeat count 1 and the scan code, extended for
// the keys that have it, Alt and release bits as the system sets them.
LPARAM keyFlags(int vk, bool alt, bool up) {
  UINT scan = MapVirtualKeyW(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
  LPARAM flags = 1 | static_cast<LPARAM>(scan & 0xFF) << 16;
  switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DIVIDE:
      flags |= KF_EXTENDED;
      break;
    default: break;
  }
  if (alt) flags |= KF_ALTDOWN;
  if (up) flags |= static_cast<LPARAM>(3u) << 30;
  return flags;
}

// One key message through the kit's key path, then the characters that
// TranslateMessage made of it.
void deliver(HWND target, UINT message, int vk, LPARAM flags) {
  MSG msg{};
  msg.hwnd = target;
  msg.message = message;
  msg.wParam = static_cast<WPARAM>(vk);
  msg.lParam = flags;
  msg.time = GetTickCount();
  // A system dialog (a message box...) takes Enter, Escape, Tab and its
  // access keys through its dialog manager, as its own modal loop does.
  HWND root = GetAncestor(target, GA_ROOT);
  if (!detail::hasClass(root, L"#32770")) root = nullptr;
  if (!detail::preTranslateMessage(msg) && !(root && IsDialogMessageW(root, &msg))) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  MSG ch;
  while (PeekMessageW(&ch, target, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE))
    if (!(root && IsDialogMessageW(root, &ch))) DispatchMessageW(&ch);
}

}  // namespace

void setKeyboardLayout(KeyboardLayout layout) { layoutSetting() = layout; }

KeyboardLayout keyboardLayout() {
  if (!layoutSetting()) {
    const LANGID lang = LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0)));
    layoutSetting() = PRIMARYLANGID(lang) == LANG_SPANISH ? KeyboardLayout::Spanish : KeyboardLayout::US;
  }
  return *layoutSetting();
}

std::string VKEYTOASCII(int nKey, int nFlags) {
  BYTE state[256];
  if (!GetKeyboardState(state)) return "";
  // Ctrl and Alt make control codes or nothing; the character is the key's.
  state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_RCONTROL] = 0;
  state[VK_MENU] = state[VK_LMENU] = state[VK_RMENU] = 0;
  wchar_t out[8] = {};
  const UINT scan = static_cast<UINT>(keyScanCode(nFlags));
  // Bit 2: leave the dead-key state of the keyboard as it is.
  const int n = ToUnicodeEx(static_cast<UINT>(nKey), scan, state, out, 8, 4, GetKeyboardLayout(0));
  if (n <= 0) return "";
  return fromWide(std::wstring_view(out, static_cast<std::size_t>(n)));
}

void sendKey(WindowHandle window, int vk, bool shift, bool ctrl, bool alt) {
  HWND target = toHwnd(window);
  if (!target) return;
  BYTE saved[256];
  GetKeyboardState(saved);
  BYTE state[256];
  CopyMemory(state, saved, sizeof(state));
  state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
  state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
  state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
  state[vk & 0xFF] = 0x80;
  SetKeyboardState(state);
  const bool sys = alt && !ctrl;
  deliver(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyFlags(vk, alt, false));
  state[vk & 0xFF] = 0;
  SetKeyboardState(state);
  deliver(target, sys ? WM_SYSKEYUP : WM_KEYUP, vk, keyFlags(vk, alt, true));
  SetKeyboardState(saved);
}

}  // namespace kit
