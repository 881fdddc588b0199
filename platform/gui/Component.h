// Components and controls of the window kit.
//
// A component belongs to its owner, which deletes it (a component that goes
// first leaves its owner). A control is a component with a window: it sits in
// its parent control at bounds given in design pixels, which the kit scales
// by its form's factor when it is created (Application().nScale).
//
// Properties are read and set with methods of their own names:
//   oLabel->cText("Hola");   std::string s = oLabel->cText();
// Texts are Windows-1252 bytes. Event handlers are std::function members,
// bound to methods by name with kit::bind:
//   oTimer1->OnTimer = kit::bind(this, &TMyForm::Timer1Timer);
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/GuiTypes.h"
#include "platform/core/Value.h"

namespace kit {

class Form;
class Control;
class Painter;

// A handler that calls obj->method(args...).
template <class T, class R, class... A>
auto bind(T* obj, R (T::*method)(A...)) {
  return [obj, method](A... args) -> R { return (obj->*method)(std::forward<A>(args)...); };
}

class Component {
 public:
  explicit Component(Component* owner = nullptr);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Component* oOwner() const { return owner_; }
  // The form this component belongs to (itself for a form).
  Form* oForm() const;
  const std::vector<Component*>& aComponents() const { return components_; }

  const std::string& cName() const { return name_; }
  void cName(std::string name) { name_ = std::move(name); }
  // A free slot for the program.
  const Value& Cargo() const { return cargo_; }
  void Cargo(Value cargo) { cargo_ = std::move(cargo); }

  bool lCreated() const { return created_; }
  // Makes the component exist and runs OnCreate.
  virtual void Create();

  std::function<void(Component& oSender)> OnCreate;

 protected:
  void markCreated();
  // Deletes the owned components, last made first.
  void destroyComponents();

 private:
  Component* owner_ = nullptr;
  std::vector<Component*> components_;
  std::string name_;
  Value cargo_;
  bool created_ = false;
};

// The owner of the windows shown with no form around (a wait window, a file
// operation's progress): a window without an owner would become the
// application's main form, and closing that one would end the program. It
// lives as long as the program.
Component* looseOwner();

namespace detail {
struct ControlState;
}

class Control : public Component {
 public:
  ~Control() override;

  Control* oParent() const { return parent_; }
  // Child controls in the order they were made.
  std::vector<Control*> aControls() const;

  // Bounds in design pixels relative to the parent's client area.
  void SetBounds(int nLeft, int nTop, int nWidth, int nHeight);
  // The current bounds, back in design pixels (after anchors, alignment and
  // auto-size have had their say).
  Rect Bounds() const;
  int nLeft() const { return Bounds().nLeft; }
  int nTop() const { return Bounds().nTop; }
  int nWidth() const { return Bounds().nWidth; }
  int nHeight() const { return Bounds().nHeight; }
  // The bounds in design pixels relative to the client area of the window
  // the control sits in (for placing a note beside it).
  Rect BoundsInWindow() const;
  // The bounds in real pixels.
  Rect ActualBounds() const;
  // The client area in real pixels.
  int nClientWidth() const;
  int nClientHeight() const;

  int nAnchors() const;
  void nAnchors(int anchors);
  Align nAlign() const;
  void nAlign(Align align);

  // The control's own font, else its parent's.
  Font oFont() const;
  void oFont(Font font);
  bool HasOwnFont() const;

  Color nClrText() const;
  void nClrText(Color color);
  // Background: the pane colour, or a gradient from it to the pane end colour.
  Color nClrPane() const;
  void nClrPane(Color color);
  Color nClrPaneEnd() const;
  void nClrPaneEnd(Color color);
  Gradient nGradient() const;
  void nGradient(Gradient direction);
  bool lTransparent() const;
  void lTransparent(bool transparent);

  bool lVisible() const;
  void lVisible(bool visible);
  bool lEnabled() const;
  void lEnabled(bool enabled);
  bool lTabStop() const;
  void lTabStop(bool tabStop);
  const std::string& cToolTip() const;
  void cToolTip(std::string tip);

  virtual std::string cText() const;
  virtual void cText(std::string text);

  void SetFocus();
  bool HasFocus() const;
  // Repaints now.
  void Refresh();

  void Create() override;

  // Left mouse button released over the control.
  std::function<void(Control& oSender)> OnClick;

  // The system's window behind the control (the kit's glue turns it into
  // the toolkit's widget for the kit, library dialogs and tests).
  WindowHandle hWnd() const;
  // Scale factors of the control's form (those of the application before the
  // form exists).
  double ScaleFactor() const;
  double FontScaleFactor() const;

  // For the kit's widgets.
  void kitResized();
  void kitClicked();
  void kitPaintBackground(Painter& painter);
  void relayout();

 protected:
  // widget: the control's window; the control takes it over.
  Control(Component* owner, Control* parent, WindowHandle widget);

  // Hooks for the controls. textApplied: text_ has changed (also before the
  // control is created, and once more when it is).
  virtual void textApplied() {}
  virtual void fontApplied() {}
  virtual void colorsApplied();
  virtual void created() {}
  // Sets the real size (auto-size) keeping the anchors right.
  void setActualSize(int width, int height, bool keepRight = false, bool keepCenter = false);
  // Top-level controls (forms) place themselves.
  virtual bool isTopLevel() const { return false; }
  virtual void applyGeometry();
  void applyFont();
  int scaled(int designPixels) const;
  // The text colour given to this control, CLR_NONE when it has none.
  Color ownTextColor() const;

  std::string text_;

 private:
  friend class Form;
  void setActualGeometry(int x, int y, int w, int h, bool record);
  // This window and those inside it are gone with a parent's.
  void forgetWindowTree();
  void recordAnchorBase();

  Control* parent_ = nullptr;
  std::unique_ptr<detail::ControlState> s_;
};

}  // namespace kit
