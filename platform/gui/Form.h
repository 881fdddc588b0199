// Forms: top-level windows designed at a fixed size.
//
// A form class overrides CreateForm(): it sets the window's properties, binds
// its events, calls Create() (before-create handler, the window itself,
// scaled, then the create handler) and then makes its components, each
// finished with its own Create():
//
//   void TMyForm::CreateForm() {
//     SetBounds(302, 126, 740, 530);
//     SetClientSize(724, 491);
//     cText("Cotizador");
//     OnKeyDown = kit::bind(this, &TMyForm::FormKeyDown);
//     Create();
//     oLabel1 = new kit::Label(this);
//     oLabel1->SetBounds(56, 432, 144, 20);
//     oLabel1->cText("Unidad de Medida:");
//     oLabel1->Create();
//   }
//
// New() runs CreateForm() once; Show() and ShowModal() run it when it has not
// run yet.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/gui/Component.h"

namespace kit {

namespace detail {
struct ModalLoop;
}

class Form : public Control {
 public:
  // owner: the form this one belongs to; none for a window of the
  // application itself (the first such form shown is the main form).
  explicit Form(Component* owner = nullptr);
  ~Form() override;

  // Builds the form through CreateForm(), once.
  void New();

  // SetBounds() gives the outer window (frame included); the client area is
  // that less the frame, unless SetClientSize() gives it.
  void SetClientSize(int nWidth, int nHeight);

  BorderStyle nBorderStyle() const { return borderStyle_; }
  void nBorderStyle(BorderStyle style);
  ShowMode nShowMode() const { return showMode_; }
  void nShowMode(ShowMode mode) { showMode_ = mode; }
  Position nPosition() const { return position_; }
  void nPosition(Position position) { position_ = position; }
  // An application window has its own task-bar button.
  bool lAppWindow() const { return appWindow_; }
  void lAppWindow(bool on) { appWindow_ = on; }

  int nModalResult() const { return modalResult_; }
  void nModalResult(int result) { modalResult_ = result; }
  bool lModal() const { return modalLoop_ != nullptr; }
  bool lShowing() const;

  // The caption is the form's text (cText).

  void Create() override;
  // Shows the form (centred, maximised ... as its properties say), then runs
  // OnShow.
  void Show();
  // Shows the form modally; returns its modal result once it has closed. The
  // close box and Escape give 0.
  int ShowModal();
  // Closes the form (and its modal loop).
  void Close();

  // Events, in this order: before-create, create (Component::OnCreate), show.
  std::function<void(Form& oSender)> OnBeforeCreate;
  std::function<void(Form& oSender)> OnShow;
  std::function<void(Form& oSender)> OnClose;
  std::function<void(Form& oSender)> OnResize;
  // nKey: the Windows virtual-key code; nFlags: the key message's second
  // parameter (repeat count, scan code, extended/context/previous-state
  // bits). A result (0) marks the key handled; none lets the kit handle it:
  // Enter presses the focused or default button, Escape the cancel button
  // (or closes a dialog-bordered form), arrows move between buttons, Alt with
  // an access key presses that button.
  std::function<std::optional<int>(Form& oSender, int nKey, int nFlags)> OnKeyDown;

  // Margins of the window frame for a border style (width, height).
  static std::pair<int, int> frameSize(BorderStyle style);

  // For the kit.
  bool kitKeyDown(int vk, int flags, bool alt);
  // Presses the usable button whose access key is vk; false when none.
  bool kitAccessKey(int vk);
  void kitCloseEvent();
  void kitHidden();

 protected:
  virtual void CreateForm() {}
  bool isTopLevel() const override { return true; }
  void textApplied() override;
  void applyGeometry() override;

 private:
  friend class Control;
  void applyWindowFlags();
  void placeWindow();
  bool defaultKey(int vk, bool alt);
  void showMaximizedOnWorkArea();
  void endModalLoop();

  BorderStyle borderStyle_ = BorderStyle::Sizeable;
  ShowMode showMode_ = ShowMode::Normal;
  Position position_ = Position::Designed;
  bool appWindow_ = false;
  bool built_ = false;
  bool building_ = false;
  int clientWidth_ = -1;
  int clientHeight_ = -1;
  int modalResult_ = 0;
  detail::ModalLoop* modalLoop_ = nullptr;  // the loop of ShowModal()
  double factor_ = 0;
  double fontFactor_ = 0;
};

}  // namespace kit
