/*
 * Gives a uniform view of a modal dialog, whether it is a kit Form or a Qt-owned window such as a
 * message box or file dialog. A ModalDialog holds a window handle and an optional Form. Its
 * queries and actions go to the form helpers when a form is present, and otherwise inspect the Qt
 * widget directly. ModalWatch::reportWhenRunning defers the report until the dialog is the active
 * window. It polls every 10 ms for up to 100 tries, then builds a ModalDialog and hands it to
 * ModalWatch::report.
 */
#include "platform/gui/Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal_p.h"
#include "platform/gui/qt/QtKit.h"

namespace kit {

namespace {

// A message box yields all of its own buttons in its order, whether visible or not. Any other
// window yields only its visible descendant buttons. A null window yields an empty list.
std::vector<QAbstractButton*> systemButtons(QWidget* window) {
  std::vector<QAbstractButton*> out;
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    for (QAbstractButton* b : box->buttons()) out.push_back(b);
  } else if (window) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->isVisible()) out.push_back(b);
  }
  return out;
}

}  // namespace

std::string ModalDialog::caption() const {
  return toQWidget(window_) ? fromQString(toQWidget(window_)->windowTitle()) : std::string();
}

std::string ModalDialog::text() const {
  if (form_) return detail::formText(form_);
  // The order of precedence is form text, then message box text, then the file dialog's "Look in"
  // label, and finally the window caption.
  if (auto* box = qobject_cast<QMessageBox*>(toQWidget(window_))) return fromQString(box->text());
  if (auto* fd = qobject_cast<QFileDialog*>(toQWidget(window_)))
    return fromQString(fd->labelText(QFileDialog::LookIn));
  return caption();
}

std::vector<std::string> ModalDialog::buttons() const {
  if (form_) return detail::formButtonCaptions(form_);
  std::vector<std::string> out;
  for (QAbstractButton* b : systemButtons(toQWidget(window_))) out.push_back(fromQString(b->text()));
  return out;
}

bool ModalDialog::open() const { return toQWidget(window_) && toQWidget(window_)->isVisible(); }

void ModalDialog::pressKey(int vk, bool shift, bool ctrl, bool alt) {
  if (!open()) return;
  QWidget* target = QApplication::focusWidget();
  // The application's focus widget is used only when it belongs to this dialog. Otherwise the
  // dialog's own remembered focus widget is used, and failing that the dialog itself.
  if (!target || target->window() != toQWidget(window_)) target = toQWidget(window_)->focusWidget();
  if (!target) target = toQWidget(window_);
  sendKey(target, vk, shift, ctrl, alt);
}

bool ModalDialog::clickButton(std::string_view caption) {
  if (!open()) return false;
  if (form_) {
    ButtonBase* b = detail::formButton(form_, caption);
    if (b) static_cast<QAbstractButton*>(widgetOf(b))->click();
    return b != nullptr;
  }
  // Access marks are stripped from both sides, so "&OK" matches "OK". The first matching button is
  // clicked.
  const std::string wanted = detail::withoutAccessMarks(caption);
  for (QAbstractButton* b : systemButtons(toQWidget(window_)))
    if (detail::withoutAccessMarks(fromQString(b->text())) == wanted) {
      b->click();
      return true;
    }
  return false;
}

void ModalDialog::close() {
  if (open()) toQWidget(window_)->close();
}

bool ModalDialog::chooseFolder(const std::string& folder) {
  auto* fd = qobject_cast<QFileDialog*>(toQWidget(window_));
  // Works only on an open QFileDialog; any other dialog returns false untouched.
  if (!fd || !open()) return false;
  const QString path = toLocalPath(folder);
  // A path that is not an existing directory returns false without changing the dialog.
  if (!QFileInfo(path).isDir()) return false;
  fd->setDirectory(path);
  // Empties the selected file name before accepting, leaving only the directory just set.
  fd->selectFile(QString());
  // accept() is a protected slot of the file dialog.
  QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
  return true;
}

namespace {

// Reports the dialog once it is the active window (as it is when a person
// sees it), or after a second at the latest.
void reportWhenActive(ModalDialog::Kind kind, QPointer<QWidget> window, Form* form, int tries) {
  // The QPointer becomes null if the dialog was destroyed meanwhile; a closed dialog also ends the
  // polling without a report.
  if (!window || !window->isVisible()) return;
  // 100 tries at 10 ms each is about one second. When tries reaches 100, the dialog is reported
  // even if it never became active.
  if (QApplication::activeWindow() != window && tries < 100) {
    // The timer's context is the window, so a pending retry is dropped if the window is deleted.
    QTimer::singleShot(10, window, [=] { reportWhenActive(kind, window, form, tries + 1); });
    return;
  }
  ModalDialog dialog(kind, toHandle(window.data()), form);
  ModalWatch::report(dialog);
}

}  // namespace

void ModalWatch::reportWhenRunning(ModalDialog::Kind kind, WindowHandle handle, Form* form) {
  QWidget* window = toQWidget(handle);
  // Nothing is scheduled when no watch is registered or the handle is null.
  if (!detail::anyModalWatch() || !window) return;
  QPointer<QWidget> guard(window);
  // A zero-delay shot runs only once control returns to an event loop, for example inside the
  // caller's following exec().
  QTimer::singleShot(0, window, [=] { reportWhenActive(kind, guard, form, 0); });
}

}  // namespace kit
