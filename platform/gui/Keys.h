// Keys as Windows numbers them: virtual-key codes, the flags of a key
// message, and the character a key produces (ToAscii).
#pragma once

#include <string>

#include "platform/gui/GuiTypes.h"

namespace kit {

// Sends a press and a release of the key (a virtual-key code) to a widget
// the way input arrives: shortcuts first, then the widget and its parents
// until one takes it. For programs that drive a window (tests, tools).
void sendKey(WindowHandle target, int vk, bool shift = false, bool ctrl = false, bool alt = false);

enum VirtualKey : int {
  VK_BACK = 8,
  VK_TAB = 9,
  VK_CLEAR = 12,
  VK_RETURN = 13,
  VK_SHIFT = 16,
  VK_CONTROL = 17,
  VK_MENU = 18,
  VK_PAUSE = 19,
  VK_CAPITAL = 20,
  VK_ESCAPE = 27,
  VK_SPACE = 32,
  VK_PRIOR = 33,
  VK_NEXT = 34,
  VK_END = 35,
  VK_HOME = 36,
  VK_LEFT = 37,
  VK_UP = 38,
  VK_RIGHT = 39,
  VK_DOWN = 40,
  VK_SELECT = 41,
  VK_PRINT = 42,
  VK_EXECUTE = 43,
  VK_SNAPSHOT = 44,
  VK_INSERT = 45,
  VK_DELETE = 46,
  VK_HELP = 47,
  // '0'..'9' are 48..57, 'A'..'Z' 65..90.
  VK_LWIN = 91,
  VK_RWIN = 92,
  VK_APPS = 93,
  VK_SLEEP = 95,
  VK_NUMPAD0 = 96,
  VK_NUMPAD1 = 97,
  VK_NUMPAD2 = 98,
  VK_NUMPAD3 = 99,
  VK_NUMPAD4 = 100,
  VK_NUMPAD5 = 101,
  VK_NUMPAD6 = 102,
  VK_NUMPAD7 = 103,
  VK_NUMPAD8 = 104,
  VK_NUMPAD9 = 105,
  VK_MULTIPLY = 106,
  VK_ADD = 107,
  VK_SEPARATOR = 108,
  VK_SUBTRACT = 109,
  VK_DECIMAL = 110,
  VK_DIVIDE = 111,
  VK_F1 = 112,
  VK_F2 = 113,
  VK_F3 = 114,
  VK_F4 = 115,
  VK_F5 = 116,
  VK_F6 = 117,
  VK_F7 = 118,
  VK_F8 = 119,
  VK_F9 = 120,
  VK_F10 = 121,
  VK_F11 = 122,
  VK_F12 = 123,
  VK_F24 = 135,
  VK_NUMLOCK = 144,
  VK_SCROLL = 145,
  VK_BROWSER_BACK = 166,
  VK_BROWSER_FORWARD = 167,
  VK_BROWSER_REFRESH = 168,
  VK_BROWSER_STOP = 169,
  VK_BROWSER_SEARCH = 170,
  VK_BROWSER_FAVORITES = 171,
  VK_BROWSER_HOME = 172,
  VK_VOLUME_MUTE = 173,
  VK_VOLUME_DOWN = 174,
  VK_VOLUME_UP = 175,
  VK_MEDIA_NEXT_TRACK = 176,
  VK_MEDIA_PREV_TRACK = 177,
  VK_MEDIA_STOP = 178,
  VK_MEDIA_PLAY_PAUSE = 179,
  VK_LAUNCH_MAIL = 180,
  VK_OEM_1 = 186,       // US ;:    Spanish `^[ (dead keys)
  VK_OEM_PLUS = 187,    // US =+    Spanish +*]
  VK_OEM_COMMA = 188,   // ,< / ,;
  VK_OEM_MINUS = 189,   // -_ / -_
  VK_OEM_PERIOD = 190,  // .> / .:
  VK_OEM_2 = 191,       // US /?    Spanish çÇ}
  VK_OEM_3 = 192,       // US `~    Spanish ñÑ
  VK_OEM_4 = 219,       // US [{    Spanish '?
  VK_OEM_5 = 220,       // US \|    Spanish ºª\  .
  VK_OEM_6 = 221,       // US ]}    Spanish ¡¿
  VK_OEM_7 = 222,       // US '"    Spanish ´¨{ (dead keys)
  VK_OEM_102 = 226,     // the key beside left shift: US \|, Spanish <>
};

// Bits of a key message's flags (its second parameter): repeat count in bits
// 0-15, scan code in 16-23, then these.
inline constexpr int KF_EXTENDED = 1 << 24;
inline constexpr int KF_ALTDOWN = 1 << 29;
inline constexpr int KF_REPEAT = 1 << 30;
inline int keyScanCode(int flags) { return (flags >> 16) & 0xFF; }

// The keyboard layout that decides the codes of the punctuation keys and the
// characters they give. By default Spanish when the user's locale is
// Spanish, else US.
enum class KeyboardLayout { US, Spanish };
void setKeyboardLayout(KeyboardLayout layout);
KeyboardLayout keyboardLayout();

// The character that the key produces now under the current keyboard state
// (shift, caps lock, layout), as Windows-1252 bytes; "" when it produces
// none. While a key-down handler runs, the answer for its key is the
// character of that very key press.
std::string VKEYTOASCII(int nKey, int nFlags);

}  // namespace kit
