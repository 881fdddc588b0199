#include "platform/gui/Form.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Native_p.h"

namespace kit {

Form::~Form() {
  Application().formDestroyed(this);
  endModalLoop();
}

void Form::New() {
  if (built_ || building_) return;
  building_ = true;
  CreateForm();
  building_ = false;
  built_ = true;
}

void Form::SetClientSize(int nWidth, int nHeight) {
  clientWidth_ = nWidth;
  clientHeight_ = nHeight;
  if (lCreated()) applyWindowFlags();
}

void Form::nBorderStyle(BorderStyle style) {
  borderStyle_ = style;
  if (lCreated()) applyWindowFlags();
}

std::pair<int, int> Form::frameSize(BorderStyle style) {
  switch (style) {
    case BorderStyle::None: return {0, 0};
    case BorderStyle::Dialog: return {6, 29};
    case BorderStyle::ToolWindow: return {6, 25};
    default: return {16, 39};
  }
}

Form::Form(Component* owner) : Control(owner, nullptr, detail::makePaneWindow(detail::PaneKind::Form)) {
  Font defaultFont;
  oFont(defaultFont);
  nClrPane(clBtnFace);
}

void Form::Create() {
  if (lCreated()) return;
  factor_ = Application().ScaleFactor();
  fontFactor_ = Application().FontScaleFactor();
  if (OnBeforeCreate) OnBeforeCreate(*this);
  applyWindowFlags();
  textApplied();
  applyFont();
  colorsApplied();
  // Controls made before the window had its size are placed again.
  for (Control* c : aControls())
    if (c->lCreated()) c->applyGeometry();
  markCreated();
}

void Form::applyGeometry() {
  if (lCreated()) applyWindowFlags();
}

void Form::kitHidden() { endModalLoop(); }

void Form::kitCloseEvent() {
  if (OnClose) OnClose(*this);
  endModalLoop();
  Application().formClosed(this);
}

void collectButtons(const Control* control, std::vector<ButtonBase*>& out) {
  for (Control* child : control->aControls()) {
    if (auto* b = dynamic_cast<ButtonBase*>(child)) out.push_back(b);
    collectButtons(child, out);
  }
}

namespace {

bool usable(const ButtonBase* b) {
  return b->lCreated() && b->lVisible() && b->lEnabled() && b->hWnd() && detail::shownInTopLevel(b->hWnd());
}

}  // namespace

bool Form::kitKeyDown(int vk, int flags, bool alt) {
  if (OnKeyDown) {
    if (OnKeyDown(*this, vk, flags).has_value()) return true;
  }
  return defaultKey(vk, alt);
}

bool Form::kitAccessKey(int vk) {
  if (!((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return false;
  std::vector<ButtonBase*> all;
  collectButtons(this, all);
  for (ButtonBase* b : all)
    if (usable(b) && b->AccessKey() == static_cast<char>(vk)) {
      b->SetFocus();
      b->Click();
      return true;
    }
  return false;
}

bool Form::defaultKey(int vk, bool alt) {
  std::vector<ButtonBase*> all;
  collectButtons(this, all);
  ButtonBase* focused = nullptr;
  if (WindowHandle fw = detail::focusedWindow())
    for (ButtonBase* b : all)
      if (b->hWnd() == fw) focused = b;

  if (alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) return kitAccessKey(vk);
  switch (vk) {
    case VK_RETURN:
      if (focused && usable(focused)) {
        focused->Click();
        return true;
      }
      for (ButtonBase* b : all)
        if (b->lDefault() && usable(b)) {
          b->Click();
          return true;
        }
      return false;
    case VK_ESCAPE:
      for (ButtonBase* b : all)
        if (b->lCancel() && usable(b)) {
          b->Click();
          return true;
        }
      if (borderStyle_ == BorderStyle::Dialog) {
        modalResult_ = mrNone;
        Close();
        return true;
      }
      return false;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (!focused) return false;
      std::vector<ButtonBase*> group;
      for (ButtonBase* b : all)
        if (b->oParent() == focused->oParent() && usable(b)) group.push_back(b);
      const auto it = std::find(group.begin(), group.end(), focused);
      if (group.size() < 2 || it == group.end()) return false;
      const auto n = static_cast<std::ptrdiff_t>(group.size());
      std::ptrdiff_t i = it - group.begin();
      i = (vk == VK_RIGHT || vk == VK_DOWN) ? (i + 1) % n : (i + n - 1) % n;
      group[static_cast<std::size_t>(i)]->SetFocus();
      return true;
    }
    default: return false;
  }
}

}  // namespace kit
