// The kit's file operation with its own progress window: the file being
// worked on, a progress bar and a "&Cancelar" button. Escape, the button or
// the close box abort it. Replacing existing files may be asked first. The work is the kit's own (FileOperation.h):
// copies are written beside their targets and renamed over them.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/core/FileOperation.h"

namespace kit {

class TFileOperation : public Component {
 public:
  explicit TFileOperation(Component* owner = nullptr);

  FileAction nAction() const { return action_; }
  void nAction(FileAction action) { action_ = action; }
  const std::vector<std::string>& aFrom() const { return from_; }
  void aFrom(std::vector<std::string> files) { from_ = std::move(files); }
  const std::vector<std::string>& aTo() const { return to_; }
  void aTo(std::vector<std::string> files) { to_ = std::move(files); }
  // The window's caption; empty: one by the action.
  const std::string& cTitle() const { return title_; }
  void cTitle(std::string title) { title_ = std::move(title); }
  // Wildcards take files only.
  bool lFilesOnly() const { return filesOnly_; }
  void lFilesOnly(bool on) { filesOnly_ = on; }
  // Asks before replacing an existing file: yes, yes to all, no (that file
  // is skipped) or cancel (an abort). Off: existing files are replaced.
  bool lConfirmReplace() const { return confirmReplace_; }
  void lConfirmReplace(bool on) { confirmReplace_ = on; }
  // A failure is told in a message box unless silent.
  bool lSilent() const { return silent_; }
  void lSilent(bool on) { silent_ = on; }

  // Runs the operation with its window; true when every file was done.
  bool Run();
  const FileOpResult& Result() const { return result_; }

 private:
  FileAction action_ = FileAction::Copy;
  std::vector<std::string> from_;
  std::vector<std::string> to_;
  std::string title_;
  bool filesOnly_ = true;
  bool silent_ = false;
  bool confirmReplace_ = false;
  FileOpResult result_;
};

}  // namespace kit
