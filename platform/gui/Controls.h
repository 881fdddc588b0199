// The kit's controls. Each is made with its parent control, given its
// properties and then created:
//
//   auto* l = new kit::Label(this);       // parent (and owner) this form
//   l->SetBounds(56, 432, 144, 20);
//   l->nAnchors(kit::akLeft | kit::akBottom);
//   l->oFont({"Arial", 12, kit::FW_BOLD});
//   l->nClrText(kit::clYellow);
//   l->cText("Unidad de Medida:");
//   l->Create();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Component.h"

namespace kit {

class Picture;

// Text on the parent's background: transparent, sized to its text unless
// lAutoSize is off; lMultiLine wraps at word boundaries.
class Label : public Control {
 public:
  explicit Label(Control* parent);

  TextAlign nAlignment() const { return align_; }
  void nAlignment(TextAlign align);
  VertAlign nVertAlign() const { return vertAlign_; }
  void nVertAlign(VertAlign align);
  bool lAutoSize() const { return autoSize_; }
  void lAutoSize(bool on);
  bool lMultiLine() const { return multiLine_; }
  void lMultiLine(bool on);

  // For the kit's widget.
  void kitPaintText(Painter& painter);

 protected:
  Label(Control* parent, WindowHandle widget);
  void textApplied() override;
  void fontApplied() override;
  void created() override;
  void adjustSize();

  TextAlign align_ = TextAlign::Left;
  VertAlign vertAlign_ = VertAlign::Top;
  bool autoSize_ = true;
  bool multiLine_ = false;
};

// A label on a gradient: from the pane colour at the left to the pane end
// colour at the right (nGradient Vertical: top to bottom).
class Banner : public Label {
 public:
  explicit Banner(Control* parent);
  bool lBorder() const { return border_; }
  void lBorder(bool on);

 private:
  bool border_ = true;
};

// A plain container with optional border lines.
class Bevel : public Control {
 public:
  explicit Bevel(Control* parent);
  BevelStyle nStyle() const { return style_; }
  void nStyle(BevelStyle style);
  void kitPaintFrame(Painter& painter);

 protected:
  Bevel(Control* parent, WindowHandle widget);
  BevelStyle style_ = BevelStyle::Lowered;
};

// A container with the face colour and a raised edge.
class Panel : public Bevel {
 public:
  explicit Panel(Control* parent);
};

// A framed group box: a title band of nFrameSize pixels at the top (the
// children sit below it), a frame with rounded corners (an ellipse of
// nRoundWidth x nRoundHeight), outlined with the pen colour and filled with
// the fill colour.
class GroupBox : public Control {
 public:
  explicit GroupBox(Control* parent);

  TextAlign nTitleAlign() const { return titleAlign_; }
  void nTitleAlign(TextAlign align);
  int nFrameSize() const { return frameSize_; }
  void nFrameSize(int pixels);
  void SetRound(int width, int height);
  bool lFrameOutlined() const { return outlined_; }
  void lFrameOutlined(bool on);
  bool lFrameFilled() const { return filled_; }
  void lFrameFilled(bool on);
  Color nClrFramePen() const { return pen_; }
  void nClrFramePen(Color color);
  Color nClrFrameFill() const { return fill_; }
  void nClrFrameFill(Color color);

  void kitPaint(Painter& painter);

 protected:
  void textApplied() override;
  void fontApplied() override;
  void created() override;

 private:
  void applyMargins();
  TextAlign titleAlign_ = TextAlign::Left;
  int frameSize_ = 0;  // 0: the title's height and a little
  int roundWidth_ = 0;
  int roundHeight_ = 0;
  bool outlined_ = true;
  bool filled_ = false;
  Color pen_ = clGray;
  Color fill_ = clBtnFace;
};

// A picture box. Assigning a file name loads the picture; one that cannot be
// loaded leaves the box empty, with no error.
class ImageBox : public Control {
 public:
  explicit ImageBox(Control* parent);
  ~ImageBox() override;

  const std::string& cFileName() const { return fileName_; }
  void cFileName(std::string fileName);
  bool lLoaded() const;
  // Fits the picture into the box keeping its proportions.
  bool lAutoFit() const { return autoFit_; }
  void lAutoFit(bool on);
  // Stretches it over the whole box.
  bool lStretch() const { return stretch_; }
  void lStretch(bool on);
  BevelStyle nBorderStyle() const { return border_; }
  void nBorderStyle(BevelStyle style);

  void kitPaint(Painter& painter);

 private:
  std::string fileName_;
  std::unique_ptr<Picture> picture_;
  bool autoFit_ = false;
  bool stretch_ = false;
  BevelStyle border_ = BevelStyle::None;
};

// A one-line edit, optionally with a search button at its right end.
class Edit : public Control {
 public:
  explicit Edit(Control* parent);

  // Assigning from code raises no change event and drops trailing blanks.
  std::string Value() const;
  void Value(std::string value);
  std::string cText() const override { return Value(); }
  void cText(std::string text) override { Value(std::move(text)); }

  bool lButton() const { return button_; }
  void lButton(bool on);
  bool lReadOnly() const;
  void lReadOnly(bool on);
  bool lPassword() const;
  void lPassword(bool on);
  int nMaxLength() const;
  void nMaxLength(int length);
  bool lUpperCase() const { return upper_; }
  void lUpperCase(bool on);
  TextAlign nAlignment() const { return align_; }
  void nAlignment(TextAlign align);

  // Typing: at every change. The search button: where it was clicked.
  std::function<void(Edit& oSender)> OnChange;
  std::function<void(Edit& oSender, int nX, int nY)> OnBtnClick;

  // For the kit.
  void kitEdited();
  void kitButtonClicked(int x, int y);

 private:
  void placeButton();
  bool button_ = false;
  bool upper_ = false;
  TextAlign align_ = TextAlign::Left;
};

// What push buttons share: the modal result, default and cancel roles and
// the access key marked with "&".
class ButtonBase : public Control {
 public:
  int nModalResult() const { return modalResult_; }
  void nModalResult(int result) { modalResult_ = result; }
  // Enter presses the default button when no other button has the focus.
  bool lDefault() const { return default_; }
  void lDefault(bool on) { default_ = on; }
  // Escape presses the cancel button.
  bool lCancel() const { return cancel_; }
  void lCancel(bool on) { cancel_ = on; }
  // The access key (upper case), 0 when the caption has none.
  char AccessKey() const;
  // Presses the button: OnClick, then the modal result closes a modal form.
  void Click();

 protected:
  ButtonBase(Control* parent, WindowHandle widget);
  void textApplied() override;

 private:
  int modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

// A glass button: a face with a shine, a glow while the mouse is over it or
// it is pressed, an outer and an inner border; flat without the shine.
class GlassButton : public ButtonBase {
 public:
  explicit GlassButton(Control* parent);

  Color nClrFace() const { return face_; }
  void nClrFace(Color c);
  Color nClrGlow() const { return glow_; }
  void nClrGlow(Color c);
  Color nClrOuterBorder() const { return outer_; }
  void nClrOuterBorder(Color c);
  Color nClrInnerBorder() const { return inner_; }
  void nClrInnerBorder(Color c);
  Color nClrShine() const { return shine_; }
  void nClrShine(Color c);
  bool lFlat() const { return flat_; }
  void lFlat(bool on);

  void kitPaint(Painter& painter, bool hover, bool down, bool focus, bool enabled);

 private:
  Color face_ = RGB(32, 32, 32);
  Color glow_ = RGB(0, 120, 215);
  Color outer_ = clBlack;
  Color inner_ = clSilver;
  Color shine_ = clWhite;
  bool flat_ = false;
};

// The system's standard push button.
class Button : public ButtonBase {
 public:
  explicit Button(Control* parent);
};

class CheckBox : public Control {
 public:
  explicit CheckBox(Control* parent);
  bool lChecked() const;
  void lChecked(bool on);
  std::function<void(CheckBox& oSender)> OnChange;

 protected:
  void textApplied() override;
};

// A drop-down list of texts, list-only: nIndex is 1-based, 0 for none.
class ComboBox : public Control {
 public:
  explicit ComboBox(Control* parent);
  void AddItem(std::string item);
  void SetItems(const std::vector<std::string>& items);
  std::vector<std::string> aItems() const;
  int nIndex() const;
  void nIndex(int index);
  std::string cText() const override;
  void cText(std::string text) override;
  std::function<void(ComboBox& oSender)> OnChange;
};

class ProgressBar : public Control {
 public:
  explicit ProgressBar(Control* parent);
  void SetRange(int nMin, int nMax);
  int nMin() const;
  int nMax() const;
  int nValue() const;
  void nValue(int value);
};

}  // namespace kit
