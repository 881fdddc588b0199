#include "platform/gui/FileOperationWindow.h"


#include <algorithm>

#include "platform/gui/Application.h"
#include "platform/core/CodePage.h"
#include "platform/gui/Controls.h"
#include "platform/gui/DialogForm.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Form.h"
#include "platform/gui/Modal.h"
#include "platform/gui/Native_p.h"
#include "platform/core/Os.h"
#include "platform/core/OsFileInfo.h"

namespace kit {

namespace {

std::string defaultTitle(FileAction action) {
  switch (action) {
    case FileAction::Move: return "Moviendo archivos...";
    case FileAction::Copy: return "Copiando archivos...";
    case FileAction::Delete: return "Eliminando archivos...";
    case FileAction::Rename: return "Renombrando archivos...";
  }
  return std::string();
}

std::string reason(int error) {
  switch (error) {
    case os::kErrFileNotFound: return "no existe el archivo";
    case os::kErrPathNotFound: return "no existe la carpeta";
    case os::kErrAccessDenied: return "acceso denegado";
    case os::kErrSharingViolation: return fromUtf8("el archivo está en uso");
    case os::kErrDiskFull: return fromUtf8("el disco está lleno");
    case os::kErrAlreadyExists:
    case os::kErrFileExists: return "el archivo ya existe";
    default: return "error " + std::to_string(error);
  }
}

constexpr int kYesToAll = 10;  // a modal result beside mrYes, mrNo and mrCancel

// The question before an existing file is replaced; mrYes, kYesToAll, mrNo
// or mrCancel. Every answer has its access key, Escape cancels.
int askReplace(Form* owner, const std::string& caption, const std::string& target) {
  Form form(owner ? static_cast<Component*>(owner) : looseOwner());
  CreateDialogForm(form, "TFileOperationReplace", caption, 440, 140);
  auto* label = new Label(&form);
  label->SetBounds(10, 10, 414, 50);
  label->lAutoSize(false);
  label->lMultiLine(true);
  label->cText(fromUtf8("¿Reemplazar el archivo existente?") + "\r\n" + target);
  label->Create();
  struct Answer {
    const char* caption;
    int result;
  };
  const Answer answers[] = {{"&Sí", mrYes}, {"Sí a &todo", kYesToAll}, {"&No", mrNo}, {"&Cancelar", mrCancel}};
  Button* first = nullptr;
  int left = 10;
  for (const Answer& a : answers) {
    auto* b = new Button(&form);
    b->SetBounds(left, 70, 98, 28);
    b->cText(fromUtf8(a.caption));
    b->nModalResult(a.result);
    b->lCancel(a.result == mrCancel);
    b->lDefault(a.result == mrYes);
    b->Create();
    if (!first) first = b;
    left += 104;
  }
  form.OnShow = [first](Form&) { first->SetFocus(); };
  const int result = form.ShowModal();
  return result == mrNone ? mrCancel : result;
}

}  // namespace

TFileOperation::TFileOperation(Component* owner) : Component(owner) {}

bool TFileOperation::Run() {
  result_ = FileOpResult{};
  Form* owner = oOwner() ? oOwner()->oForm() : nullptr;
  if (!owner) owner = Application().ActiveForm();
  const std::string caption = title_.empty() ? defaultTitle(action_) : title_;

  // The questions come before the work: what is skipped never starts, and a
  // cancel leaves every file as it was.
  std::vector<std::string> from = from_, to = to_;
  if (confirmReplace_ && (action_ == FileAction::Copy || action_ == FileAction::Move)) {
    std::vector<FilePair> pairs;
    const FileOpResult planned = planFileOperation(action_, from_, to_, filesOnly_, pairs);
    if (planned.ok) {
      from.clear();
      to.clear();
      bool all = false;
      for (const FilePair& p : pairs) {
        if (!all && os::pathInfo(p.to).exists) {
          const int answer = askReplace(owner, caption, p.to);
          if (answer == mrCancel) {
            result_.aborted = true;
            return false;
          }
          if (answer == mrNo) continue;
          all = answer == kYesToAll;
        }
        from.push_back(p.from);
        to.push_back(p.to);
      }
      if (from.empty()) {
        result_.ok = true;
        return true;
      }
    }
  }

  Form form(owner ? static_cast<Component*>(owner) : looseOwner());
  CreateDialogForm(form, "TFileOperation", caption, 420, 150);

  auto* label = new Label(&form);
  label->SetBounds(10, 10, 394, 36);
  label->lAutoSize(false);
  label->lMultiLine(true);
  label->cText(form.cText());
  label->Create();
  auto* bar = new ProgressBar(&form);
  bar->SetBounds(10, 50, 394, 20);
  bar->SetRange(0, 1000);
  bar->Create();
  auto* cancel = new Button(&form);
  cancel->SetBounds(162, 80, 90, 28);
  cancel->cText(kitText(KitText::Cancel));
  cancel->lCancel(true);
  bool abort = false;
  cancel->OnClick = [&abort](Control&) { abort = true; };
  cancel->Create();
  form.OnClose = [&abort](Form&) { abort = true; };

  // Modal to the application while it works; the work itself runs here,
  // letting the window's events through after every block.
  detail::setApplicationModal(form.hWnd(), true);
  form.Show();
  cancel->SetFocus();
  {
    ModalDialog shown(ModalDialog::Kind::Form, form.hWnd(), &form);
    ModalWatch::report(shown);
  }
  Application().ProcessMessages();

  std::size_t lastFile = 0;
  result_ = runFileOperation(action_, from, to, filesOnly_, [&](const FileProgress& p) {
    if (p.file != lastFile) {
      lastFile = p.file;
      label->cText(p.to.empty() ? p.from : p.from + "\r\n" + p.to);
    }
    const double part = p.bytesTotal > 0 ? static_cast<double>(p.bytesDone) / static_cast<double>(p.bytesTotal)
                                         : static_cast<double>(p.file) / static_cast<double>(std::max<std::size_t>(1, p.files));
    bar->nValue(static_cast<int>(std::clamp(part, 0.0, 1.0) * 1000));
    Application().ProcessMessages();
    return !abort;
  });
  form.OnClose = nullptr;
  if (form.lShowing()) form.Close();
  detail::setApplicationModal(form.hWnd(), false);

  if (!result_.ok && !result_.aborted && !silent_) {
    TMessageBox box(owner);
    box.cTitle(form.cText());
    box.cText(fromUtf8("No se pudo completar la operación con ") + result_.failedPath + ": " + reason(result_.error));
    box.nStyle(MB_OK);
    box.oIcon(Value(MB_ICONSTOP));
    box.Run();
  }
  return result_.ok;
}

}  // namespace kit
