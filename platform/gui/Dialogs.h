// The kit's system dialogs: the folder browser and the native message box.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Component.h"

namespace kit {

// The folder browser: cRoot the folder selected at first, and the chosen one
// after Run(); cText the window's caption; cTitle the prompt over the tree.
class TBrowseForFolderDlg : public Component {
 public:
  explicit TBrowseForFolderDlg(Component* owner = nullptr);

  const std::string& cRoot() const { return root_; }
  void cRoot(std::string folder) { root_ = std::move(folder); }
  const std::string& cText() const { return text_; }
  void cText(std::string caption) { text_ = std::move(caption); }
  const std::string& cTitle() const { return title_; }
  void cTitle(std::string prompt) { title_ = std::move(prompt); }

  // True when a folder was chosen: its full path is then in cRoot, without a
  // trailing separator except for a root.
  bool Run();

 private:
  std::string root_;
  std::string text_;
  std::string title_;
};

// Windows message-box button sets, default buttons, icons and results.
enum MessageBoxStyle : int {
  MB_OK = 0,
  MB_OKCANCEL = 1,
  MB_ABORTRETRYIGNORE = 2,
  MB_YESNOCANCEL = 3,
  MB_YESNO = 4,
  MB_RETRYCANCEL = 5,
  MB_CANCELTRYCONTINUE = 6,
};
enum MessageBoxDefault : int {
  MB_DEFBUTTON1 = 0,
  MB_DEFBUTTON2 = 256,
  MB_DEFBUTTON3 = 512,
  MB_DEFBUTTON4 = 768,
};
enum MessageBoxIcon : int {
  MB_ICONNONE = 0,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
};
enum MessageBoxResult : int {
  IDNONE = 0,
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDTRYAGAIN = 10,
  IDCONTINUE = 11,
};

// The system message box, modal to the application and owned by the active
// form.
class TMessageBox : public Component {
 public:
  explicit TMessageBox(Component* owner = nullptr);

  const std::string& cTitle() const { return title_; }
  void cTitle(std::string title) { title_ = std::move(title); }
  const std::string& cText() const { return text_; }
  void cText(std::string text) { text_ = std::move(text); }
  int nStyle() const { return style_; }
  void nStyle(int style) { style_ = style; }
  int nDefButton() const { return defButton_; }
  void nDefButton(int def) { defButton_ = def; }
  // The icon: an MB_ICON* number or a picture's file name.
  const Value& oIcon() const { return icon_; }
  void oIcon(Value icon) { icon_ = std::move(icon); }
  // Captions replacing those of the set's buttons in order (at most four).
  const std::vector<std::string>& aButtons() const { return buttons_; }
  void aButtons(std::vector<std::string> captions) { buttons_ = std::move(captions); }

  // Shows the box; true once it has been shown and closed.
  bool Run();
  // The button that closed it (IDOK ...), IDCANCEL for the close box.
  int nResult() const { return result_; }

 private:
  std::string title_;
  std::string text_;
  int style_ = MB_OK;
  int defButton_ = MB_DEFBUTTON1;
  kit::Value icon_;
  std::vector<std::string> buttons_;
  int result_ = IDNONE;
};

}  // namespace kit
