#include "platform/gui/Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Keys.h"
#include "platform/gui/qt/QtKit.h"

namespace kit {

namespace {

std::vector<ModalWatch*>& watches() {
  static std::vector<ModalWatch*> list;
  return list;
}

std::string withoutAccessMarks(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

void collectTexts(const Control* c, std::vector<std::string>& out) {
  for (Control* child : c->aControls()) {
    if (dynamic_cast<Label*>(child) && child->lVisible()) out.push_back(child->cText());
    collectTexts(child, out);
  }
}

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

ModalDialog::ModalDialog(Kind kind, WindowHandle window, Form* form)
    : kind_(kind), window_(window), form_(form) {}

std::string ModalDialog::caption() const {
  return toQWidget(window_) ? fromQString(toQWidget(window_)->windowTitle()) : std::string();
}

std::string ModalDialog::text() const {
  if (form_) {
    std::vector<std::string> texts;
    collectTexts(form_, texts);
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "\n" : "") + texts[i];
    return joined;
  }
  if (auto* box = qobject_cast<QMessageBox*>(toQWidget(window_))) return fromQString(box->text());
  if (auto* fd = qobject_cast<QFileDialog*>(toQWidget(window_)))
    return fromQString(fd->labelText(QFileDialog::LookIn));
  return caption();
}

std::vector<std::string> ModalDialog::buttons() const {
  std::vector<std::string> out;
  if (form_) {
    std::vector<ButtonBase*> list;
    collectButtons(form_, list);
    for (ButtonBase* b : list) out.push_back(b->cText());
  } else {
    for (QAbstractButton* b : systemButtons(toQWidget(window_))) out.push_back(fromQString(b->text()));
  }
  return out;
}

bool ModalDialog::open() const { return toQWidget(window_) && toQWidget(window_)->isVisible(); }

void ModalDialog::pressKey(int vk, bool shift, bool ctrl, bool alt) {
  if (!open()) return;
  QWidget* target = QApplication::focusWidget();
  if (!target || target->window() != toQWidget(window_)) target = toQWidget(window_)->focusWidget();
  if (!target) target = toQWidget(window_);
  sendKey(target, vk, shift, ctrl, alt);
}

bool ModalDialog::clickButton(std::string_view caption) {
  if (!open()) return false;
  const std::string wanted = withoutAccessMarks(caption);
  if (form_) {
    std::vector<ButtonBase*> list;
    collectButtons(form_, list);
    for (ButtonBase* b : list)
      if (withoutAccessMarks(b->cText()) == wanted && b->lVisible() && b->lEnabled()) {
        static_cast<QAbstractButton*>(widgetOf(b))->click();
        return true;
      }
    return false;
  }
  for (QAbstractButton* b : systemButtons(toQWidget(window_)))
    if (withoutAccessMarks(fromQString(b->text())) == wanted) {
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
  if (!fd || !open()) return false;
  const QString path = toLocalPath(folder);
  if (!QFileInfo(path).isDir()) return false;
  fd->setDirectory(path);
  fd->selectFile(QString());
  // accept() is a protected slot of the file dialog.
  QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
  return true;
}

ModalWatch::ModalWatch(std::function<void(ModalDialog&)> onShown) : onShown_(std::move(onShown)) {
  watches().push_back(this);
}

ModalWatch::~ModalWatch() {
  auto& list = watches();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void ModalWatch::report(ModalDialog& dialog) {
  // The newest watch first; once one has closed the dialog the others are
  // not asked about it.
  const std::vector<ModalWatch*> list = watches();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (std::find(watches().begin(), watches().end(), *it) == watches().end()) continue;
    ++(*it)->count_;
    if ((*it)->onShown_) (*it)->onShown_(dialog);
    if (!dialog.open()) break;
  }
}

namespace {

// Reports the dialog once it is the active window (as it is when a person
// sees it), or after a second at the latest.
void reportWhenActive(ModalDialog::Kind kind, QPointer<QWidget> window, Form* form, int tries) {
  if (!window || !window->isVisible()) return;
  if (QApplication::activeWindow() != window && tries < 100) {
    QTimer::singleShot(10, window, [=] { reportWhenActive(kind, window, form, tries + 1); });
    return;
  }
  ModalDialog dialog(kind, toHandle(window.data()), form);
  ModalWatch::report(dialog);
}

}  // namespace

void ModalWatch::reportWhenRunning(ModalDialog::Kind kind, WindowHandle handle, Form* form) {
  QWidget* window = toQWidget(handle);
  if (watches().empty() || !window) return;
  QPointer<QWidget> guard(window);
  QTimer::singleShot(0, window, [=] { reportWhenActive(kind, guard, form, 0); });
}

}  // namespace kit
