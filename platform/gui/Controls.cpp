/*
 * Implements the kit's simple controls on pane windows: labels and banners, bevels and panels,
 * group boxes, image boxes and glass buttons. Setters store a field and ask the window to repaint;
 * the paint methods the kit's widgets call read those fields. Auto-sized labels resize through
 * setActualSize so their anchors stay right, and a group box reserves its title band as the
 * window's top client margin so children are laid out below it. A button's Click runs OnClick and
 * can close a modal form with a result.
 */
#include "platform/gui/Controls.h"

#include <algorithm>
#include <cctype>

#include "platform/gui/Form.h"
#include "platform/gui/Native_p.h"

namespace kit {

// ---------------------------------------------------------------- Label

Label::Label(Control* parent) : Label(parent, detail::makePaneWindow(detail::PaneKind::Label)) {}

Label::Label(Control* parent, WindowHandle widget) : Control(parent, parent, widget) {
  // Labels are transparent, so paintPane leaves the parent's background showing behind the text.
  lTransparent(true);
}

void Label::nAlignment(TextAlign align) {
  align_ = align;
  if (hWnd()) detail::updateWindow(hWnd());
}

void Label::nVertAlign(VertAlign align) {
  vertAlign_ = align;
  if (hWnd()) detail::updateWindow(hWnd());
}

void Label::lAutoSize(bool on) {
  autoSize_ = on;
  if (lCreated()) adjustSize();
}

void Label::lMultiLine(bool on) {
  multiLine_ = on;
  if (lCreated()) adjustSize();
  if (hWnd()) detail::updateWindow(hWnd());
}

// The window text is set even before creation; resizing waits until the control is created.
void Label::textApplied() {
  detail::setWindowText(hWnd(), text_);
  if (lCreated()) adjustSize();
  if (hWnd()) detail::updateWindow(hWnd());
}

void Label::fontApplied() {
  if (lCreated()) adjustSize();
}

// Auto-size runs once the window has its geometry, so a multi-line label wraps at its real width.
void Label::created() { adjustSize(); }

void Label::adjustSize() {
  // A label without auto-size, or without a window, keeps the size it was given.
  if (!autoSize_ || !hWnd()) return;
  // A line break at the very end starts no further line.
  std::string_view text = text_;
  // "Total\r\n" is measured as the single line "Total".
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
    text.remove_suffix(2);
  else if (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  // Single-line text is measured unwrapped (width 0) and sets both sizes; multi-line text wraps at
  // the current width, at least 1, and sets only the height.
  const detail::TextExtent extent =
      detail::measureText(hWnd(), text, multiLine_ ? std::max(1, detail::windowRect(hWnd()).nWidth) : 0);
  const int width = multiLine_ ? detail::windowRect(hWnd()).nWidth : extent.nWidth;
  // A right-aligned label keeps its right edge as it resizes, a centred one its centre.
  setActualSize(width, extent.nHeight, align_ == TextAlign::Right, align_ == TextAlign::Center);
}

void Label::kitPaintText(Painter& p) {
  // One line break at the end shows no empty line.
  std::string_view text = text_;
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n")
    text.remove_suffix(2);
  else if (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  // Word wrap applies only to multi-line labels; the trailing break is stripped here just as
  // adjustSize strips it.
  p.Text(p.Area(), text, nClrText(), align_, vertAlign_, multiLine_ ? tfWordWrap : 0u);
  if (auto* banner = dynamic_cast<Banner*>(this); banner && banner->lBorder())
    detail::paintBevel(p, p.Area(), BevelStyle::Lowered);
}

// ---------------------------------------------------------------- Banner

Banner::Banner(Control* parent) : Label(parent) {
  // Banners are opaque, of fixed size, shaded left to right from the caption colour to white, with
  // text centred vertically.
  lTransparent(false);
  lAutoSize(false);
  nGradient(Gradient::Horizontal);
  nClrPane(clActiveCaption);
  nClrPaneEnd(clWhite);
  nVertAlign(VertAlign::Center);
}

void Banner::lBorder(bool on) {
  border_ = on;
  if (hWnd()) detail::updateWindow(hWnd());
}

// ---------------------------------------------------------------- Bevel, Panel

Bevel::Bevel(Control* parent) : Bevel(parent, detail::makePaneWindow(detail::PaneKind::Pane)) {}

Bevel::Bevel(Control* parent, WindowHandle widget) : Control(parent, parent, widget) {
  // A bevel has no pane, so only its frame is painted; a panel gives itself the button face and a
  // raised edge.
  nClrPane(CLR_NONE);
}

void Bevel::nStyle(BevelStyle style) {
  style_ = style;
  if (hWnd()) detail::updateWindow(hWnd());
}

void Bevel::kitPaintFrame(Painter& p) { detail::paintBevel(p, p.Area(), style_); }

Panel::Panel(Control* parent) : Bevel(parent) {
  nClrPane(clBtnFace);
  nStyle(BevelStyle::Raised);
}

// ---------------------------------------------------------------- GroupBox

GroupBox::GroupBox(Control* parent) : Control(parent, parent, detail::makePaneWindow(detail::PaneKind::GroupBox)) {
  // No pane colour: the background is left to kitPaint's own fill.
  nClrPane(CLR_NONE);
}

void GroupBox::textApplied() {
  detail::setWindowText(hWnd(), text_);
  detail::updateWindow(hWnd());
}

void GroupBox::nTitleAlign(TextAlign align) {
  titleAlign_ = align;
  if (hWnd()) detail::updateWindow(hWnd());
}

void GroupBox::nFrameSize(int pixels) {
  frameSize_ = pixels;
  if (lCreated()) applyMargins();
}

void GroupBox::SetRound(int width, int height) {
  roundWidth_ = width;
  roundHeight_ = height;
  if (hWnd()) detail::updateWindow(hWnd());
}

void GroupBox::lFrameOutlined(bool on) {
  outlined_ = on;
  if (hWnd()) detail::updateWindow(hWnd());
}

void GroupBox::lFrameFilled(bool on) {
  filled_ = on;
  if (hWnd()) detail::updateWindow(hWnd());
}

void GroupBox::nClrFramePen(Color color) {
  pen_ = color;
  if (hWnd()) detail::updateWindow(hWnd());
}

void GroupBox::nClrFrameFill(Color color) {
  fill_ = color;
  if (hWnd()) detail::updateWindow(hWnd());
}

void GroupBox::fontApplied() {
  if (lCreated()) applyMargins();
}

void GroupBox::created() { applyMargins(); }

void GroupBox::applyMargins() {
  // A positive frame size is in design pixels and is scaled; otherwise the band is the font's line
  // height plus 6 real pixels, 22 for a 16-pixel line.
  const int band = frameSize_ > 0 ? scaled(frameSize_) : detail::lineHeight(hWnd()) + 6;
  detail::setClientTopMargin(hWnd(), band);
  // Children are laid out again below the new margin.
  relayout();
}

void GroupBox::kitPaint(Painter& p) {
  const Rect area = p.Area();
  p.Antialias();
  kitPaintBackground(p);
  // The rect is inset one pixel each side, keeping the 1.5-pixel pen inside the window; corner
  // radii are half the scaled round sizes.
  const RectF r = adjusted(toRectF(area), 1, 1, -1, -1);
  const double rx = scaled(roundWidth_) / 2.0, ry = scaled(roundHeight_) / 2.0;
  p.RoundRect(r, rx, ry, outlined_, pen_, 1.5, filled_, fill_);
  // The band is read back from the window, as its height minus the client height.
  const int band = area.nHeight - nClientHeight();  // the top margin
  if (outlined_) p.LineF(r.nLeft, band - 0.5, r.nLeft + r.nWidth, band - 0.5, pen_, 1.5);
  const Rect title{8, 0, std::max(0, area.nWidth - 16), band};
  // The title sits 8 pixels in from each side, in the control's own text colour, else the frame
  // pen's colour.
  p.Text(title, text_, ownTextColor() != CLR_NONE ? ownTextColor() : pen_, titleAlign_, VertAlign::Center,
         tfSingleLine);
}

// ---------------------------------------------------------------- ImageBox

ImageBox::ImageBox(Control* parent)
    : Control(parent, parent, detail::makePaneWindow(detail::PaneKind::Image)), picture_(std::make_unique<Picture>()) {
  nClrPane(CLR_NONE);
}

ImageBox::~ImageBox() = default;

void ImageBox::cFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  detail::loadPicture(fileName_, *picture_);
  detail::updateWindow(hWnd());
}

bool ImageBox::lLoaded() const { return !picture_->IsNull(); }

void ImageBox::lAutoFit(bool on) {
  autoFit_ = on;
  detail::updateWindow(hWnd());
}

void ImageBox::lStretch(bool on) {
  stretch_ = on;
  detail::updateWindow(hWnd());
}

void ImageBox::nBorderStyle(BevelStyle style) {
  border_ = style;
  detail::updateWindow(hWnd());
}

void ImageBox::kitPaint(Painter& p) {
  const Picture& picture = *picture_;
  const Rect area = p.Area();
  kitPaintBackground(p);
  // With a border the picture keeps one pixel clear on each side for the bevel.
  const Rect box = border_ == BevelStyle::None
                       ? area
                       : Rect{area.nLeft + 1, area.nTop + 1, area.nWidth - 2, area.nHeight - 2};
  if (!picture.IsNull() && box.nWidth > 0 && box.nHeight > 0) {
    const int pw = picture.nWidth(), ph = picture.nHeight();
    Rect target;
    // Stretch takes precedence over auto-fit; with neither the picture keeps its natural size at
    // the box's top-left corner.
    if (stretch_) {
      target = box;
    } else if (autoFit_) {
      // The largest size of the picture's proportions that fits the box.
      int fw = box.nWidth, fh = box.nHeight;
      // A 400 by 100 picture in a 200 by 100 box: by height it would be 400 wide, too wide, so it
      // becomes 200 by 50, centred 25 pixels down.
      const long long byHeight = static_cast<long long>(box.nHeight) * pw / ph;
      if (byHeight <= box.nWidth)
        fw = static_cast<int>(byHeight);
      else
        fh = static_cast<int>(static_cast<long long>(box.nWidth) * ph / pw);
      target = {box.nLeft + (box.nWidth - fw) / 2, box.nTop + (box.nHeight - fh) / 2, fw, fh};
    } else {
      target = {box.nLeft, box.nTop, pw, ph};
    }
    p.DrawPicture(picture, target, box);
  }
  detail::paintBevel(p, area, border_);
}

// ---------------------------------------------------------------- buttons

char ButtonBase::AccessKey() const {
  for (std::size_t i = 0; i + 1 < text_.size(); ++i) {
    if (text_[i] != '&') continue;
    if (text_[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[i + 1])));
  }
  return 0;
}

void ButtonBase::Click() {
  if (OnClick) OnClick(*this);
  // OnClick runs first; a modal result then closes the form, only when the form is modal.
  if (modalResult_ != mrNone) {
    Form* form = oForm();
    if (form && form->lModal()) {
      form->nModalResult(modalResult_);
      form->Close();
    }
  }
}

GlassButton::GlassButton(Control* parent) : ButtonBase(parent, detail::makePaneWindow(detail::PaneKind::GlassButton)) {
  // Glass buttons start with white text.
  nClrText(clWhite);
}

void GlassButton::nClrFace(Color c) {
  face_ = c;
  detail::updateWindow(hWnd());
}
void GlassButton::nClrGlow(Color c) {
  glow_ = c;
  detail::updateWindow(hWnd());
}
void GlassButton::nClrOuterBorder(Color c) {
  outer_ = c;
  detail::updateWindow(hWnd());
}
void GlassButton::nClrInnerBorder(Color c) {
  inner_ = c;
  detail::updateWindow(hWnd());
}
void GlassButton::nClrShine(Color c) {
  shine_ = c;
  detail::updateWindow(hWnd());
}
void GlassButton::lFlat(bool on) {
  flat_ = on;
  detail::updateWindow(hWnd());
}

void GlassButton::kitPaint(Painter& p, bool hover, bool down, bool focus, bool enabled) {
  p.Antialias();
  // Half-pixel insets put the one-pixel frames on pixel centres; the radius is a fifth of the
  // height up to 6, so a 20-pixel button gets 3.8.
  const RectF outer = adjusted(toRectF(p.Area()), 0.5, 0.5, -0.5, -0.5);
  const RectF inner = adjusted(outer, 1, 1, -1, -1);
  const double radius = std::min(6.0, outer.nHeight / 5.0);
  Shade face = toShade(face_);
  // The face moves towards the glow colour, 60% when pressed and 35% on hover, and is then half
  // mixed with grey when disabled.
  if (down)
    face = mixShades(face, toShade(glow_), 0.6);
  else if (hover)
    face = mixShades(face, toShade(glow_), 0.35);
  if (!enabled) face = mixShades(face, toShade(RGB(200, 200, 200)), 0.5);

  if (flat_) {
    p.FillRoundRect(inner, radius, face);
  } else {
    // A hard step between 0.5 and 0.51 splits the face into a shiny upper half and a lower half
    // shading towards the glow, more strongly on hover or press.
    p.FillRoundRectGradient(inner, radius,
                            {{0, mixShades(face, toShade(shine_), 0.45)},
                             {0.5, mixShades(face, toShade(shine_), 0.15)},
                             {0.51, face},
                             {1, mixShades(face, toShade(glow_), hover || down ? 0.5 : 0.2)}});
  }
  p.RoundFrame(outer, radius + 1, outer_, false);
  p.RoundFrame(inner, radius, inner_, false);
  // The focus ring is drawn 3 pixels inside the inner frame, in the text colour.
  if (focus) p.RoundFrame(adjusted(inner, 3, 3, -3, -3), radius, nClrText(), true);
  // Pressed, the text rect shifts one pixel right and down.
  const RectF textRect = down ? adjusted(inner, 1, 1, 1, 1) : inner;
  p.Text(textRect, text_, enabled ? nClrText() : RGB(120, 120, 120), TextAlign::Center, VertAlign::Center,
         tfMnemonic);
}

}  // namespace kit
