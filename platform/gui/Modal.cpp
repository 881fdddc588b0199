// The modal watch's bookkeeping and what a kit form shows, the same with
// every toolkit; the system dialogs' side is in qt/ and win32/.
#include "platform/gui/Modal.h"

#include <algorithm>

#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Modal_p.h"

namespace kit {

namespace {

// The installed watches, oldest first; a function-local static, so the list exists before the
// first watch registers.
std::vector<ModalWatch*>& watches() {
  static std::vector<ModalWatch*> list;
  return list;
}

// Depth first: a visible Label adds its text, but every child is descended into, including hidden
// ones.
void collectTexts(const Control* c, std::vector<std::string>& out) {
  for (Control* child : c->aControls()) {
    if (dynamic_cast<Label*>(child) && child->lVisible()) out.push_back(child->cText());
    collectTexts(child, out);
  }
}

}  // namespace

namespace detail {

bool anyModalWatch() { return !watches().empty(); }

// Example: "&Save && Exit" becomes "Save & Exit"; a lone trailing "&" is dropped.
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

std::string formText(const Form* form) {
  std::vector<std::string> texts;
  collectTexts(form, texts);
  std::string joined;
  // Example: texts {"A", "B"} give "A\nB"; no labels give "".
  for (std::size_t i = 0; i < texts.size(); ++i) joined += (i ? "\n" : "") + texts[i];
  return joined;
}

std::vector<std::string> formButtonCaptions(const Form* form) {
  std::vector<ButtonBase*> list;
  collectButtons(form, list);
  std::vector<std::string> out;
  for (ButtonBase* b : list) out.push_back(b->cText());
  return out;
}

ButtonBase* formButton(const Form* form, std::string_view caption) {
  // Both captions are stripped, so "Ok" finds "&Ok"; the first visible, enabled match in
  // collectButtons order wins.
  const std::string wanted = withoutAccessMarks(caption);
  std::vector<ButtonBase*> list;
  collectButtons(form, list);
  for (ButtonBase* b : list)
    if (withoutAccessMarks(b->cText()) == wanted && b->lVisible() && b->lEnabled()) return b;
  return nullptr;
}

}  // namespace detail

ModalDialog::ModalDialog(Kind kind, WindowHandle window, Form* form)
    : kind_(kind), window_(window), form_(form) {}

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
    // Skips a copied watch that an earlier callback has destroyed.
    if (std::find(watches().begin(), watches().end(), *it) == watches().end()) continue;
    // Counted even when the watch has no callback.
    ++(*it)->count_;
    if ((*it)->onShown_) (*it)->onShown_(dialog);
    if (!dialog.open()) break;
  }
}

}  // namespace kit
