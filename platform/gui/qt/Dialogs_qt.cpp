#include "platform/gui/Dialogs.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include "platform/gui/Application.h"
#include "platform/gui/Form.h"
#include "platform/core/LogDebug.h"
#include "platform/gui/Modal.h"
#include "platform/gui/qt/QtKit.h"

namespace kit {

namespace {

QWidget* activeWindow() {
  Form* f = Application().ActiveForm();
  return f && f->lShowing() ? widgetOf(f) : nullptr;
}

}  // namespace

TBrowseForFolderDlg::TBrowseForFolderDlg(Component* owner) : Component(owner) {}

bool TBrowseForFolderDlg::Run() {
  detail::ensureQt();
  QFileDialog dialog(activeWindow(), toQString(text_));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
#ifndef _WIN32
  // The portal's dialog cannot be driven from the program; Qt's own can.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
  if (!title_.empty()) dialog.setLabelText(QFileDialog::LookIn, toQString(title_));
  const QString root = toLocalPath(root_);
  if (!root_.empty() && QFileInfo(root).isDir()) dialog.setDirectory(root);
  dialog.setWindowModality(Qt::ApplicationModal);
  ModalWatch::reportWhenRunning(ModalDialog::Kind::FolderBrowser, toHandle(&dialog), nullptr);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  const QString folder = QDir::cleanPath(chosen.first());
  const std::optional<std::string> name = fromLocalPath(folder);
  if (!name) {
    // A folder the program could not name again: told, and not taken.
    LOGDEBUG("The chosen folder's name cannot be written in Windows-1252:", describeLocalPath(folder));
    return false;
  }
  root_ = *name;
  return true;
}

TMessageBox::TMessageBox(Component* owner) : Component(owner) {}

bool TMessageBox::Run() {
  detail::ensureQt();
  QMessageBox box(activeWindow());
  box.setWindowTitle(toQString(title_));
  box.setTextFormat(Qt::PlainText);
  box.setText(toDisplayText(text_));
  box.setWindowModality(Qt::ApplicationModal);

  if (icon_.isNumber()) {
    switch (static_cast<int>(icon_.asNumber()) & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: break;
    }
  } else if (icon_.isText() && !icon_.asText().empty()) {
    QPixmap pm(toLocalPath(icon_.asText()));
    if (!pm.isNull()) box.setIconPixmap(pm);
  }

  struct ButtonDef {
    int id;
    KitText text;
    QMessageBox::ButtonRole role;
  };
  std::vector<ButtonDef> buttonDefs;
  switch (style_ & 0x0F) {
    case MB_OKCANCEL:
      buttonDefs = {{IDOK, KitText::Ok, QMessageBox::AcceptRole},
               {IDCANCEL, KitText::Cancel, QMessageBox::RejectRole}};
      break;
    case MB_ABORTRETRYIGNORE:
      buttonDefs = {{IDABORT, KitText::Abort, QMessageBox::RejectRole},
               {IDRETRY, KitText::Retry, QMessageBox::AcceptRole},
               {IDIGNORE, KitText::Ignore, QMessageBox::AcceptRole}};
      break;
    case MB_YESNOCANCEL:
      buttonDefs = {{IDYES, KitText::Yes, QMessageBox::YesRole},
               {IDNO, KitText::No, QMessageBox::NoRole},
               {IDCANCEL, KitText::Cancel, QMessageBox::RejectRole}};
      break;
    case MB_YESNO:
      buttonDefs = {{IDYES, KitText::Yes, QMessageBox::YesRole}, {IDNO, KitText::No, QMessageBox::NoRole}};
      break;
    case MB_RETRYCANCEL:
      buttonDefs = {{IDRETRY, KitText::Retry, QMessageBox::AcceptRole},
               {IDCANCEL, KitText::Cancel, QMessageBox::RejectRole}};
      break;
    case MB_CANCELTRYCONTINUE:
      buttonDefs = {{IDCANCEL, KitText::Cancel, QMessageBox::RejectRole},
               {IDTRYAGAIN, KitText::TryAgain, QMessageBox::AcceptRole},
               {IDCONTINUE, KitText::Continue, QMessageBox::AcceptRole}};
      break;
    default: buttonDefs = {{IDOK, KitText::Ok, QMessageBox::AcceptRole}}; break;
  }

  std::vector<std::pair<QPushButton*, int>> made;
  QAbstractButton* escape = nullptr;
  for (std::size_t i = 0; i < buttonDefs.size(); ++i) {
    const std::string caption =
        i < buttons_.size() && i < 4 && !buttons_[i].empty() ? buttons_[i] : kitText(buttonDefs[i].text);
    QPushButton* b = box.addButton(toQString(caption), buttonDefs[i].role);
    made.emplace_back(b, buttonDefs[i].id);
    if (buttonDefs[i].id == IDCANCEL || buttonDefs.size() == 1) escape = b;
  }
  const std::size_t def = static_cast<std::size_t>((defButton_ >> 8) & 0x3);
  if (def < made.size()) box.setDefaultButton(made[def].first);
  // Escape and the close box only where Windows allows them: a box with a
  // cancel button, or one with OK alone.
  box.setEscapeButton(escape);

  ModalWatch::reportWhenRunning(ModalDialog::Kind::MessageBox, toHandle(&box), nullptr);
  box.exec();
  result_ = IDCANCEL;
  for (const auto& [button, id] : made)
    if (box.clickedButton() == button) result_ = id;
  return true;
}

}  // namespace kit
