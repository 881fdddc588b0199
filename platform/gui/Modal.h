// Watching modal dialogs.
//
// Every modal run of the kit (forms shown with ShowModal, the native message
// box, the folder browser, the print preview) reports itself, once it is on
// screen and its modal loop is running, to the watches installed. A watch
// sees what is shown and may answer it with real input (key presses sent to
// the dialog's window, a click on one of its buttons, the close box); the
// dialog code itself runs unchanged. Tests install a watch around code that
// opens a dialog:
//
//   kit::ModalWatch watch([](kit::ModalDialog& d) {
//     EXPECT_EQ(d.text(), "El C\xF3" "digo ingresado no existe.\r\n");
//     d.pressKey(kit::VK_RETURN);
//   });
//
// A dialog that no watch answers stays open as it would for a person.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/GuiTypes.h"

namespace kit {

class Form;

class ModalDialog {
 public:
  enum class Kind { Form, MessageBox, FolderBrowser, PrintPreview };

  ModalDialog(Kind kind, WindowHandle window, Form* form);

  Kind kind() const { return kind_; }
  // The window's caption (Windows-1252).
  std::string caption() const;
  // The message: the message box's text; for a form, the texts of its labels
  // and banners joined by "\n"; for the folder browser, its prompt.
  std::string text() const;
  // The kit form shown, or null for a system dialog.
  Form* form() const { return form_; }
  // The real window, for key and mouse events.
  WindowHandle window() const { return window_; }
  // Captions of its buttons, in order.
  std::vector<std::string> buttons() const;
  // Whether it is still open.
  bool open() const;

  // A key press and release sent to the focused control of the window (the
  // window itself when nothing has the focus), as the keyboard would.
  void pressKey(int vk, bool shift = false, bool ctrl = false, bool alt = false);
  // Clicks the button with this caption ("&" marks may be left out). False
  // when there is none.
  bool clickButton(std::string_view caption);
  // The close box.
  void close();
  // The folder browser: chooses this folder and accepts.
  bool chooseFolder(const std::string& folder);

 private:
  Kind kind_;
  WindowHandle window_;
  Form* form_;
};

class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(ModalDialog&)> onShown);
  ~ModalWatch();
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;

  // How many dialogs it has seen.
  int count() const { return count_; }

  // For the kit: reports a dialog to every watch.
  static void report(ModalDialog& dialog);
  // Reports the dialog once its modal loop runs (call just before the loop).
  static void reportWhenRunning(ModalDialog::Kind kind, WindowHandle window, Form* form);

 private:
  std::function<void(ModalDialog&)> onShown_;
  int count_ = 0;
};

}  // namespace kit
