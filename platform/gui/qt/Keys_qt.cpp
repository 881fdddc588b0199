// Qt key events to Windows virtual-key codes, flags and characters.
//
// On Windows Qt hands us the real virtual-key code. Elsewhere the code is
// worked out from Qt's key, the keypad modifier and, for the punctuation
// keys, from the key's physical position (the X key code under xcb) or else
// from the character it produced, through a table of the layout.
#include <QGuiApplication>
#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/CodePage.h"
#include "platform/gui/Keys.h"
#include "platform/gui/qt/QtKit.h"

// Exported by QtGui for QTest: offers a key to the shortcut map first.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString& text = QString(),
                                               bool autorep = false, ushort count = 1);

namespace kit {
namespace {

// One key of a layout: its set-1 scan code, its virtual-key code and the
// characters (Unicode) it gives alone, with shift and with AltGr.
struct LayoutKey {
  // The set-1 code of the key's place. translateKey matches it against the X key code less 8, and
  // scanOfVk returns it.
  int scan;
  // One vk can name different keys in the two tables: VK_OEM_5 is the backslash key under US and
  // the first key of the top row under Spanish.
  int vk;
  char32_t normal;
  char32_t shifted;
  // Zero means the key gives no character this way. vkOfCharacter compares altGr only when it is
  // nonzero.
  char32_t altGr;
  // A dead key types nothing by itself: VKEYTOASCII returns an empty string for it, and
  // makeKeyEvent gives its event no text.
  bool deadNormal;
  bool deadShifted;
};

// Searched in order, and the first match wins. The backslash appears under both VK_OEM_5 and
// VK_OEM_102, so vkOfCharacter maps it to VK_OEM_5.
constexpr std::array kUsKeys{
    LayoutKey{0x29, VK_OEM_3, U'`', U'~', 0, false, false},
    LayoutKey{0x02, '1', U'1', U'!', 0, false, false},
    LayoutKey{0x03, '2', U'2', U'@', 0, false, false},
    LayoutKey{0x04, '3', U'3', U'#', 0, false, false},
    LayoutKey{0x05, '4', U'4', U'$', 0, false, false},
    LayoutKey{0x06, '5', U'5', U'%', 0, false, false},
    LayoutKey{0x07, '6', U'6', U'^', 0, false, false},
    LayoutKey{0x08, '7', U'7', U'&', 0, false, false},
    LayoutKey{0x09, '8', U'8', U'*', 0, false, false},
    LayoutKey{0x0A, '9', U'9', U'(', 0, false, false},
    LayoutKey{0x0B, '0', U'0', U')', 0, false, false},
    LayoutKey{0x0C, VK_OEM_MINUS, U'-', U'_', 0, false, false},
    LayoutKey{0x0D, VK_OEM_PLUS, U'=', U'+', 0, false, false},
    LayoutKey{0x1A, VK_OEM_4, U'[', U'{', 0, false, false},
    LayoutKey{0x1B, VK_OEM_6, U']', U'}', 0, false, false},
    LayoutKey{0x2B, VK_OEM_5, U'\\', U'|', 0, false, false},
    LayoutKey{0x27, VK_OEM_1, U';', U':', 0, false, false},
    LayoutKey{0x28, VK_OEM_7, U'\'', U'"', 0, false, false},
    LayoutKey{0x33, VK_OEM_COMMA, U',', U'<', 0, false, false},
    LayoutKey{0x34, VK_OEM_PERIOD, U'.', U'>', 0, false, false},
    LayoutKey{0x35, VK_OEM_2, U'/', U'?', 0, false, false},
    LayoutKey{0x56, VK_OEM_102, U'\\', U'|', 0, false, false},
};

// Like the US table but with AltGr characters. The letter E row is there so the AltGr euro sign
// finds a key; scanOfVk answers letters from kLetterScan before it reaches this table.
constexpr std::array kSpanishKeys{
    LayoutKey{0x29, VK_OEM_5, U'\u00BA', U'\u00AA', U'\\', false, false},
    LayoutKey{0x02, '1', U'1', U'!', U'|', false, false},
    LayoutKey{0x03, '2', U'2', U'"', U'@', false, false},
    LayoutKey{0x04, '3', U'3', U'\u00B7', U'#', false, false},
    LayoutKey{0x05, '4', U'4', U'$', U'~', false, false},
    LayoutKey{0x06, '5', U'5', U'%', 0, false, false},
    LayoutKey{0x07, '6', U'6', U'&', U'\u00AC', false, false},
    LayoutKey{0x08, '7', U'7', U'/', 0, false, false},
    LayoutKey{0x09, '8', U'8', U'(', 0, false, false},
    LayoutKey{0x0A, '9', U'9', U')', 0, false, false},
    LayoutKey{0x0B, '0', U'0', U'=', 0, false, false},
    LayoutKey{0x0C, VK_OEM_4, U'\'', U'?', 0, false, false},
    LayoutKey{0x0D, VK_OEM_6, U'\u00A1', U'\u00BF', 0, false, false},
    LayoutKey{0x1A, VK_OEM_1, U'`', U'^', U'[', true, true},
    LayoutKey{0x1B, VK_OEM_PLUS, U'+', U'*', U']', false, false},
    LayoutKey{0x27, VK_OEM_3, U'\u00F1', U'\u00D1', 0, false, false},
    LayoutKey{0x28, VK_OEM_7, U'\u00B4', U'\u00A8', U'{', true, true},
    LayoutKey{0x2B, VK_OEM_2, U'\u00E7', U'\u00C7', U'}', false, false},
    LayoutKey{0x33, VK_OEM_COMMA, U',', U';', 0, false, false},
    LayoutKey{0x34, VK_OEM_PERIOD, U'.', U':', 0, false, false},
    LayoutKey{0x35, VK_OEM_MINUS, U'-', U'_', 0, false, false},
    LayoutKey{0x56, VK_OEM_102, U'<', U'>', 0, false, false},
    LayoutKey{0x12, 'E', U'e', U'E', U'\u20AC', false, false},
};

// Empty until setKeyboardLayout or the first keyboardLayout() call fills it. It holds one value
// for the whole process.
std::optional<KeyboardLayout>& layoutSetting() {
  static std::optional<KeyboardLayout> layout;
  return layout;
}

// The first entry of a table that matches, or none.
template <class Table, class F>
const typename Table::value_type* findIn(const Table& table, const F& match) {
  // A linear scan, so table order decides among entries that match alike.
  const auto it = std::find_if(table.begin(), table.end(), match);
  return it == table.end() ? nullptr : &*it;
}

auto withVk(int vk) {
  return [vk](const auto& k) { return k.vk == vk; };
}

// Only KeyCode has qtKey, so this matcher fits kFixedKeys and kPadKeys, not the layout tables.
auto withQtKey(int qtKey) {
  return [qtKey](const auto& k) { return k.qtKey == qtKey; };
}

// A key of the current layout.
template <class F>
const LayoutKey* findKey(const F& match) {
  // Calls keyboardLayout(), so the first lookup may fix the layout from the system locale.
  return keyboardLayout() == KeyboardLayout::Spanish ? findIn(kSpanishKeys, match)
                                                     : findIn(kUsKeys, match);
}

// Set-1 scan codes of the letter keys, A to Z.
constexpr std::array<int, 26> kLetterScan{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// A key known to Qt by its own code.
struct KeyCode {
  // Several Qt keys share one vk: Tab and Backtab, Return and Enter, Print and SysReq, Alt and
  // AltGr. A lookup by vk gets the first, so VK_RETURN finds the non-extended Return.
  int qtKey;
  int vk;
  int scan;
  // Becomes KF_EXTENDED in the stroke's flags.
  bool extended;
};

// Keys whose code does not depend on the layout.
constexpr std::array kFixedKeys{
    KeyCode{Qt::Key_Escape, VK_ESCAPE, 0x01, false},
    KeyCode{Qt::Key_Tab, VK_TAB, 0x0F, false},
    KeyCode{Qt::Key_Backtab, VK_TAB, 0x0F, false},
    KeyCode{Qt::Key_Backspace, VK_BACK, 0x0E, false},
    KeyCode{Qt::Key_Return, VK_RETURN, 0x1C, false},
    KeyCode{Qt::Key_Enter, VK_RETURN, 0x1C, true},
    KeyCode{Qt::Key_Insert, VK_INSERT, 0x52, true},
    KeyCode{Qt::Key_Delete, VK_DELETE, 0x53, true},
    KeyCode{Qt::Key_Pause, VK_PAUSE, 0x45, false},
    KeyCode{Qt::Key_Print, VK_SNAPSHOT, 0x37, true},
    KeyCode{Qt::Key_SysReq, VK_SNAPSHOT, 0x37, true},
    KeyCode{Qt::Key_Clear, VK_CLEAR, 0x4C, false},
    KeyCode{Qt::Key_Home, VK_HOME, 0x47, true},
    KeyCode{Qt::Key_End, VK_END, 0x4F, true},
    KeyCode{Qt::Key_Left, VK_LEFT, 0x4B, true},
    KeyCode{Qt::Key_Up, VK_UP, 0x48, true},
    KeyCode{Qt::Key_Right, VK_RIGHT, 0x4D, true},
    KeyCode{Qt::Key_Down, VK_DOWN, 0x50, true},
    KeyCode{Qt::Key_PageUp, VK_PRIOR, 0x49, true},
    KeyCode{Qt::Key_PageDown, VK_NEXT, 0x51, true},
    KeyCode{Qt::Key_Shift, VK_SHIFT, 0x2A, false},
    KeyCode{Qt::Key_Control, VK_CONTROL, 0x1D, false},
    KeyCode{Qt::Key_Meta, VK_LWIN, 0x5B, true},
    KeyCode{Qt::Key_Alt, VK_MENU, 0x38, false},
    KeyCode{Qt::Key_AltGr, VK_MENU, 0x38, true},
    KeyCode{Qt::Key_CapsLock, VK_CAPITAL, 0x3A, false},
    KeyCode{Qt::Key_NumLock, VK_NUMLOCK, 0x45, true},
    KeyCode{Qt::Key_ScrollLock, VK_SCROLL, 0x46, false},
    KeyCode{Qt::Key_Menu, VK_APPS, 0x5D, true},
    KeyCode{Qt::Key_Help, VK_HELP, 0, false},
    KeyCode{Qt::Key_Space, VK_SPACE, 0x39, false},
    KeyCode{Qt::Key_Sleep, VK_SLEEP, 0, false},
    KeyCode{Qt::Key_Back, VK_BROWSER_BACK, 0, true},
    KeyCode{Qt::Key_Forward, VK_BROWSER_FORWARD, 0, true},
    KeyCode{Qt::Key_Refresh, VK_BROWSER_REFRESH, 0, true},
    KeyCode{Qt::Key_Stop, VK_BROWSER_STOP, 0, true},
    KeyCode{Qt::Key_Search, VK_BROWSER_SEARCH, 0, true},
    KeyCode{Qt::Key_Favorites, VK_BROWSER_FAVORITES, 0, true},
    KeyCode{Qt::Key_HomePage, VK_BROWSER_HOME, 0, true},
    KeyCode{Qt::Key_VolumeMute, VK_VOLUME_MUTE, 0, true},
    KeyCode{Qt::Key_VolumeDown, VK_VOLUME_DOWN, 0, true},
    KeyCode{Qt::Key_VolumeUp, VK_VOLUME_UP, 0, true},
    KeyCode{Qt::Key_MediaNext, VK_MEDIA_NEXT_TRACK, 0, true},
    KeyCode{Qt::Key_MediaPrevious, VK_MEDIA_PREV_TRACK, 0, true},
    KeyCode{Qt::Key_MediaStop, VK_MEDIA_STOP, 0, true},
    KeyCode{Qt::Key_MediaPlay, VK_MEDIA_PLAY_PAUSE, 0, true},
    KeyCode{Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE, 0, true},
    KeyCode{Qt::Key_LaunchMail, VK_LAUNCH_MAIL, 0, true},
};

// Keypad keys with Num Lock on: Qt's key with the keypad modifier.
constexpr std::array kPadKeys{
    KeyCode{Qt::Key_0, VK_NUMPAD0, 0x52, false},     KeyCode{Qt::Key_1, VK_NUMPAD0 + 1, 0x4F, false},
    KeyCode{Qt::Key_2, VK_NUMPAD0 + 2, 0x50, false}, KeyCode{Qt::Key_3, VK_NUMPAD0 + 3, 0x51, false},
    KeyCode{Qt::Key_4, VK_NUMPAD0 + 4, 0x4B, false}, KeyCode{Qt::Key_5, VK_NUMPAD0 + 5, 0x4C, false},
    KeyCode{Qt::Key_6, VK_NUMPAD0 + 6, 0x4D, false}, KeyCode{Qt::Key_7, VK_NUMPAD0 + 7, 0x47, false},
    KeyCode{Qt::Key_8, VK_NUMPAD0 + 8, 0x48, false}, KeyCode{Qt::Key_9, VK_NUMPAD0 + 9, 0x49, false},
    KeyCode{Qt::Key_Asterisk, VK_MULTIPLY, 0x37, false},
    KeyCode{Qt::Key_Plus, VK_ADD, 0x4E, false},
    KeyCode{Qt::Key_Minus, VK_SUBTRACT, 0x4A, false},
    KeyCode{Qt::Key_Period, VK_DECIMAL, 0x53, false},
    KeyCode{Qt::Key_Comma, VK_DECIMAL, 0x53, false},
    KeyCode{Qt::Key_Slash, VK_DIVIDE, 0x35, true},
    KeyCode{Qt::Key_Enter, VK_RETURN, 0x1C, true},
    // Num Lock off: the navigation keys of the pad are not extended.
    KeyCode{Qt::Key_Insert, VK_INSERT, 0x52, false}, KeyCode{Qt::Key_End, VK_END, 0x4F, false},
    KeyCode{Qt::Key_Down, VK_DOWN, 0x50, false},     KeyCode{Qt::Key_PageDown, VK_NEXT, 0x51, false},
    KeyCode{Qt::Key_Left, VK_LEFT, 0x4B, false},     KeyCode{Qt::Key_Clear, VK_CLEAR, 0x4C, false},
    KeyCode{Qt::Key_Right, VK_RIGHT, 0x4D, false},   KeyCode{Qt::Key_Home, VK_HOME, 0x47, false},
    KeyCode{Qt::Key_Up, VK_UP, 0x48, false},         KeyCode{Qt::Key_PageUp, VK_PRIOR, 0x49, false},
    KeyCode{Qt::Key_Delete, VK_DELETE, 0x53, false},
};

// Keys that never produce a character (ToAscii gives nothing for them).
bool producesNoCharacter(int vk) {
  // F1 to F24 and the listed control, navigation and system keys count as producing nothing. Vk 0,
  // an unidentified key, is among them, so translateKey gives it no text even when Qt reports
  // some.
  if (vk >= VK_F1 && vk <= VK_F24) return true;
  switch (vk) {
    case 0:
    case VK_CLEAR:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_PAUSE:
    case VK_CAPITAL:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_SELECT:
    case VK_PRINT:
    case VK_EXECUTE:
    case VK_SNAPSHOT:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HELP:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SLEEP:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      // The browser, volume, media and mail keys lie in this range.
      return vk >= VK_BROWSER_BACK && vk <= VK_LAUNCH_MAIL;
  }
}

// The character of a dead key.
char32_t deadKeyCharacter(int qtKey) {
  // Lets a dead key be found by the character it puts down. Key_Dead_Acute gives the acute accent,
  // which the Spanish table places on VK_OEM_7. The US table lacks it, so there the key maps to 0.
  switch (qtKey) {
    case Qt::Key_Dead_Grave: return U'`';
    case Qt::Key_Dead_Acute: return U'\u00B4';
    case Qt::Key_Dead_Circumflex: return U'^';
    case Qt::Key_Dead_Tilde: return U'~';
    case Qt::Key_Dead_Diaeresis: return U'\u00A8';
    default: return 0;
  }
}

int vkOfCharacter(char32_t c) {
  if (c == 0) return 0;
  // Letters fold to the upper-case code, which is the letter's vk: 'q' gives 'Q'.
  if (c >= U'a' && c <= U'z') return static_cast<int>(c - U'a') + 'A';
  if (c >= U'A' && c <= U'Z') return static_cast<int>(c);
  if (c == U' ') return VK_SPACE;
  // Any other character is looked up in the current layout, in any of its three columns.
  const LayoutKey* k = findKey([c](const LayoutKey& key) {
    return key.normal == c || key.shifted == c || (key.altGr != 0 && key.altGr == c);
  });
  return k ? k->vk : 0;
}

int scanOfVk(int vk, bool& extended) {
  extended = false;
  // Letters index kLetterScan by their distance from 'A'.
  if (vk >= 'A' && vk <= 'Z') return kLetterScan[static_cast<std::size_t>(vk - 'A')];
  // F1 to F10 run on from 0x3B, so F4 gives 0x3E. F11 and F12 have codes of their own, and higher
  // F keys fall through to the tables.
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return 0x3B + (vk - VK_F1);
  if (vk == VK_F1 + 10) return 0x57;
  if (vk == VK_F1 + 11) return 0x58;
  const KeyCode* code = nullptr;
  // Codes in the keypad range try the pad table first, so VK_DIVIDE comes back extended and
  // VK_DECIMAL does not. VK_RETURN lies outside this range and takes the fixed Return row.
  if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE) code = findIn(kPadKeys, withVk(vk));
  if (!code) code = findIn(kFixedKeys, withVk(vk));
  if (code) {
    extended = code->extended;
    return code->scan;
  }
  // Punctuation comes last, from the layout. An unknown code gives scan 0.
  const LayoutKey* k = findKey(withVk(vk));
  return k ? k->scan : 0;
}

// The stroke now being dispatched on this thread, or null. Only CurrentKeyScope sets and restores
// it.
const KeyStroke*& currentStroke() {
  thread_local const KeyStroke* stroke = nullptr;
  return stroke;
}

QString platformName() {
  // Empty when no application exists, so translateKey then takes the non-Windows path with no
  // physical code.
  return QGuiApplication::instance() ? QGuiApplication::platformName() : QString();
}

}  // namespace

// Overrides the locale default for all later lookups.
void setKeyboardLayout(KeyboardLayout layout) { layoutSetting() = layout; }

KeyboardLayout keyboardLayout() {
  if (!layoutSetting()) {
    // The default follows the system locale's language: Spanish gives the Spanish table, anything
    // else US.
    layoutSetting() = QLocale::system().language() == QLocale::Spanish ? KeyboardLayout::Spanish
                                                                        : KeyboardLayout::US;
  }
  return *layoutSetting();
}

// Builds a Windows-style stroke from a Qt event: the vk, a flags word with repeat count, scan,
// extended, Alt and repeat bits, and the text the key typed.
KeyStroke translateKey(const QKeyEvent& event) {
  KeyStroke stroke;
  const int key = event.key();
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool keypad = mods.testFlag(Qt::KeypadModifier);
  int scan = 0;
  bool extended = false;
  const QString platform = platformName();

  // Qt on Windows reports the real code. Its native scan code carries the scan in the low byte and
  // the extended bit at 0x100.
  if (platform == QLatin1String("windows") && event.nativeVirtualKey() != 0) {
    stroke.vk = static_cast<int>(event.nativeVirtualKey());
    scan = static_cast<int>(event.nativeScanCode() & 0xFF);
    extended = (event.nativeScanCode() & 0x100) != 0;
  } else {
    // X key codes are Linux input codes + 8, the set-1 scan code of the key's
    // place on the keyboard; 0 when the platform does not tell it.
    const quint32 native = event.nativeScanCode();
    // The X key code less 8 is the physical code, so native 38 gives 30. Codes outside the
    // accepted range, or any platform other than xcb, give 0.
    const int physical = platform == QLatin1String("xcb") && native > 8 && native < 8 + 0x59
                             ? static_cast<int>(native) - 8
                             : 0;
    const auto take = [&](const KeyCode* code) {
      if (!code) return false;
      stroke.vk = code->vk;
      scan = code->scan;
      extended = code->extended;
      return true;
    };
    // Order matters. The pad table is tried only with the keypad modifier, so keypad digits become
    // VK_NUMPAD codes, and pad arrows come out non-extended before the fixed table can claim them.
    bool found = keypad && take(findIn(kPadKeys, withQtKey(key)));
    if (!found && key >= Qt::Key_F1 && key <= Qt::Key_F24) {
      stroke.vk = VK_F1 + (key - Qt::Key_F1);
      found = true;
    }
    if (!found) found = take(findIn(kFixedKeys, withQtKey(key)));
    if (!found && key >= Qt::Key_A && key <= Qt::Key_Z) {
      // Qt's codes for A to Z and 0 to 9 equal their ASCII codes, which are also their vk codes.
      stroke.vk = key;
      found = true;
    }
    if (!found && key >= Qt::Key_0 && key <= Qt::Key_9) {
      stroke.vk = key;
      found = true;
    }
    if (!found) {
      // Punctuation: by the key's place on the keyboard when the platform
      // tells it, else by the character it produced.
      if (physical != 0) {
        // The key's place wins over its character, so one physical key maps to one vk whatever it
        // typed.
        if (const LayoutKey* k =
                findKey([physical](const LayoutKey& lk) { return lk.scan == physical; })) {
          stroke.vk = k->vk;
          found = true;
        }
      }
      if (!found) {
        char32_t c = deadKeyCharacter(key);
        const QString text = event.text();
        // Without a dead key, a single printable character of the event's text is used.
        if (c == 0 && text.size() == 1 && text.at(0).isPrint()) c = text.at(0).unicode();
        // With no text at all, a Qt key code inside Latin-1 is taken as the character and lowered,
        // so Qt::Key_Comma gives ','.
        if (c == 0 && text.isEmpty() && key > 0x20 && key < 0x100)
          c = QChar(static_cast<char16_t>(key)).toLower().unicode();
        // A character that no layout key gives, or none at all, leaves vk 0.
        stroke.vk = vkOfCharacter(c);
      }
    }
    // Only the fixed and pad tables set a scan. Other keys derive it from the vk, which also sets
    // extended.
    if (scan == 0) scan = scanOfVk(stroke.vk, extended);
    // The physical code replaces the scan unless the key is extended.
    if (physical != 0 && !extended) scan = physical;
  }

  // The repeat count is at least 1 and fills the low 16 bits, and the scan's low byte goes to bits
  // 16 to 23. For example, Return with count 1 and scan 0x1C gives 0x1C0001.
  const int repeat = std::max(1, event.count()) & 0xFFFF;
  stroke.flags = repeat | (scan & 0xFF) << 16;
  if (extended) stroke.flags |= KF_EXTENDED;
  if (mods.testFlag(Qt::AltModifier)) stroke.flags |= KF_ALTDOWN;
  if (event.isAutoRepeat()) stroke.flags |= KF_REPEAT;

  // Text is kept only for keys that can produce a character.
  if (!producesNoCharacter(stroke.vk) && !event.text().isEmpty())
    stroke.text = fromQString(event.text());
  return stroke;
}

// Saves the stroke already current, so scopes nest and the destructor restores the outer one.
CurrentKeyScope::CurrentKeyScope(const KeyStroke& stroke) : previous_(currentStroke()) {
  currentStroke() = &stroke;
}

CurrentKeyScope::~CurrentKeyScope() { currentStroke() = previous_; }

std::string VKEYTOASCII(int nKey, int nFlags) {
  (void)nFlags;  // the scan code adds nothing that the code does not tell
  // While a stroke with this vk is being dispatched, its own text is the answer, since it already
  // reflects the layout, Shift and dead keys.
  if (const KeyStroke* s = currentStroke(); s && s->vk == nKey) return s->text;

  bool shift = false;
  // Otherwise Shift is read from the live keyboard state, or taken as up when there is no
  // application.
  if (QGuiApplication::instance())
    shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  // Letters are upper case with Shift and lower case without: 'A' plus 32 is 'a'.
  if (nKey >= 'A' && nKey <= 'Z') return std::string(1, static_cast<char>(shift ? nKey : nKey + 32));
  if (nKey >= VK_NUMPAD0 && nKey <= VK_NUMPAD9)
    return std::string(1, static_cast<char>('0' + nKey - VK_NUMPAD0));
  switch (nKey) {
    case VK_MULTIPLY: return "*";
    case VK_ADD: return "+";
    case VK_SUBTRACT: return "-";
    case VK_DECIMAL: return ".";
    case VK_DIVIDE: return "/";
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_ESCAPE: return "\x1b";
    default: break;
  }
  // Digits and punctuation come from the layout: with Shift, '2' gives @ under US and a double
  // quote under Spanish. A dead key or an unknown code gives an empty string.
  const LayoutKey* k = findKey(withVk(nKey));
  if (!k || (shift ? k->deadShifted : k->deadNormal)) return "";
  const char32_t c = shift ? k->shifted : k->normal;
  return fromQString(QString::fromUcs4(&c, 1));
}

// Builds the Qt event a key would produce, for sendKey. Shift, Ctrl and Alt are passed in, not
// read from the keyboard.
std::unique_ptr<QKeyEvent> makeKeyEvent(QEvent::Type type, int vk, bool shift, bool ctrl,
                                        bool alt) {
  Qt::KeyboardModifiers mods;
  if (shift) mods |= Qt::ShiftModifier;
  if (ctrl) mods |= Qt::ControlModifier;
  if (alt) mods |= Qt::AltModifier;
  int key = Qt::Key_unknown;
  QString text;
  if (vk >= 'A' && vk <= 'Z') {
    key = vk;
    text = QChar(static_cast<char16_t>(shift ? vk : vk + 32));
  } else if (vk >= '0' && vk <= '9') {
    key = vk;
    text = QChar(static_cast<char16_t>(vk));
    // With Shift, a digit takes the layout's shifted character as both key and text, so under US
    // Shift with '1' becomes the key and text '!'.
    if (shift)
      if (const LayoutKey* k = findKey(withVk(vk))) {
        text = QString::fromUcs4(&k->shifted, 1);
        key = static_cast<int>(k->shifted);
      }
  } else if (vk >= VK_F1 && vk <= VK_F24) {
    key = Qt::Key_F1 + (vk - VK_F1);
  } else if (vk >= VK_NUMPAD0 && vk <= VK_DIVIDE && vk != VK_SEPARATOR) {
    if (const KeyCode* p = findIn(kPadKeys, withVk(vk))) key = p->qtKey;
    // The keypad modifier is set even when no pad row matches.
    mods |= Qt::KeypadModifier;
    static constexpr const char* kPadText = "0123456789*+ -./";
    // The string is indexed by vk - VK_NUMPAD0, so VK_MULTIPLY, ten past VK_NUMPAD0, gives '*'.
    text = QChar(static_cast<char16_t>(kPadText[vk - VK_NUMPAD0]));
  } else {
    // The plain key of the code, not a twin that shares it.
    if (const KeyCode* f = findIn(kFixedKeys, [vk](const KeyCode& k) {
          return k.vk == vk && k.qtKey != Qt::Key_Backtab && k.qtKey != Qt::Key_Enter &&
                 k.qtKey != Qt::Key_SysReq && k.qtKey != Qt::Key_AltGr;
        })) {
      key = f->qtKey;
      switch (vk) {
        case VK_RETURN: text = QStringLiteral("\r"); break;
        case VK_ESCAPE: text = QStringLiteral("\x1b"); break;
        case VK_BACK: text = QStringLiteral("\b"); break;
        case VK_TAB: text = QStringLiteral("\t"); break;
        case VK_SPACE: text = QStringLiteral(" "); break;
        default: break;
      }
      // Shift with Tab is sent as Backtab, the key Qt reports for that combination.
      if (vk == VK_TAB && shift) key = Qt::Key_Backtab;
    } else if (const LayoutKey* k = findKey(withVk(vk))) {
      const char32_t c = shift ? k->shifted : k->normal;
      const bool dead = shift ? k->deadShifted : k->deadNormal;
      // Qt's key for a character is its upper case. A dead key gets the key but no text.
      key = static_cast<int>(QChar::toUpper(c));
      if (!dead) text = QString::fromUcs4(&c, 1);
    }
  }
  // Ctrl or Alt clears the text, leaving only the key and its modifiers.
  if (ctrl || alt) text.clear();
  return std::make_unique<QKeyEvent>(type, key, mods, text);
}

// A null target sends nothing. The press goes to the shortcut map first and reaches the widget
// only if no shortcut takes it, while the release is always sent.
void sendKey(WindowHandle window, int vk, bool shift, bool ctrl, bool alt) {
  QWidget* target = toQWidget(window);
  if (!target) return;
  auto press = makeKeyEvent(QEvent::KeyPress, vk, shift, ctrl, alt);
  if (!qt_sendShortcutOverrideEvent(target, press->timestamp(), press->key(), press->modifiers(),
                                    press->text())) {
    QCoreApplication::sendEvent(target, press.get());
  }
  auto release = makeKeyEvent(QEvent::KeyRelease, vk, shift, ctrl, alt);
  QCoreApplication::sendEvent(target, release.get());
}

}  // namespace kit
