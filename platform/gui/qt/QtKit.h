// The kit's meeting point with Qt, for the kit itself, the library's dialogs
// and the tests: text, colour and font conversion and key translation.
#pragma once

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Keys.h"

class QWidget;

namespace kit {

class ButtonBase;
class Control;

// A window handle is the control's or dialog's QWidget.
inline QWidget* toQWidget(WindowHandle window) { return reinterpret_cast<QWidget*>(window); }
inline WindowHandle toHandle(QWidget* widget) { return reinterpret_cast<WindowHandle>(widget); }
// The Qt widget behind a control, or null.
QWidget* widgetOf(const Control* control);
template <class C>
QWidget* widgetOf(const std::unique_ptr<C>& control) {
  return widgetOf(control.get());
}

inline void sendKey(QWidget* target, int vk, bool shift = false, bool ctrl = false, bool alt = false) {
  sendKey(toHandle(target), vk, shift, ctrl, alt);
}

// Windows-1252 bytes <-> Qt text.
QString toQString(std::string_view cp1252);
std::string fromQString(const QString& text);
// Text for the screen: CR LF and lone CR become line feeds.
QString toDisplayText(std::string_view cp1252);
// A Windows-1252 path for Qt's file calls, through the OS layer's one
// crossing of names; backslashes become slashes on systems that do not take
// them.
QString toLocalPath(std::string_view cp1252);
// A path Qt gave, in program text with native separators; nullopt when
// Windows-1252 cannot write it.
std::optional<std::string> fromLocalPath(const QString& path);
// That path for a message, the characters Windows-1252 lacks as <U+XXXX>.
std::string describeLocalPath(const QString& path);

QColor toQColor(Color color);
Color fromQColor(const QColor& color);

// The Qt font for a kit font with its points multiplied by factor.
QFont toQFont(const Font& font, double factor = 1.0);

// A key press as Windows reports it.
struct KeyStroke {
  int vk = 0;          // virtual-key code, 0 when the key has none
  int flags = 0;       // the key message's flags
  std::string text;    // the character it produces (Windows-1252), "" for none
};
KeyStroke translateKey(const QKeyEvent& event);

// While it lives, VKEYTOASCII answers for this key press.
class CurrentKeyScope {
 public:
  explicit CurrentKeyScope(const KeyStroke& stroke);
  ~CurrentKeyScope();
  CurrentKeyScope(const CurrentKeyScope&) = delete;
  CurrentKeyScope& operator=(const CurrentKeyScope&) = delete;

 private:
  const KeyStroke* previous_;
};

// A Qt key event for a virtual-key code, as the keyboard would send it under
// the current layout.
std::unique_ptr<QKeyEvent> makeKeyEvent(QEvent::Type type, int vk, bool shift = false,
                                        bool ctrl = false, bool alt = false);

// The kit control behind a Qt widget, or null.
Control* controlOf(const QWidget* widget);
// Every button below a control, in the order of its children, depth first.
void collectButtons(const Control* control, std::vector<ButtonBase*>& out);

namespace detail {
// Starts Qt when nobody has.
void ensureQt();
}  // namespace detail

}  // namespace kit
