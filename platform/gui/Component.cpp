/*
 * Implements component ownership and the window side of controls. Components join their owner's
 * list and are deleted by it, last made first. Controls add a parent/child list of windows, design
 * bounds scaled by the form's factor, and layout by alignment and anchors. Create pushes font,
 * colours, state, geometry and text to the window, runs the subclass hook, shows the window and
 * lets the parent relayout; only then is the control marked created. Painting helpers fill a
 * control's pane and draw bevel edges.
 */
#include "platform/gui/Component.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Native_p.h"

namespace kit {

// ---------------------------------------------------------------- components

Component::Component(Component* owner) : owner_(owner) {
  // Joining the owner's list is what lets the owner delete this component in destroyComponents.
  if (owner_) owner_->components_.push_back(this);
}

// Owned components are deleted first, while this object is still whole; leaving the owner's list
// afterwards keeps the owner from deleting it a second time.
Component::~Component() {
  destroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// Each delete runs ~Component, which removes that component from this list, so the loop shrinks
// the list; back() is the newest, so the last made go first.
void Component::destroyComponents() {
  while (!components_.empty()) delete components_.back();
}

// Walks the owner chain starting at this object, so a form finds itself; null when no owner along
// the chain is a form.
Form* Component::oForm() const {
  for (const Component* c = this; c; c = c->owner_)
    if (auto* f = dynamic_cast<const Form*>(c)) return const_cast<Form*>(f);
  return nullptr;
}

void Component::Create() { markCreated(); }

Component* looseOwner() {
  static Component* owner = new Component;  // lives as long as the program
  return owner;
}

// created_ is set before OnCreate runs, so the handler already sees lCreated() as true.
void Component::markCreated() {
  created_ = true;
  if (OnCreate) OnCreate(*this);
}

// ---------------------------------------------------------------- painting

namespace detail {

// Nothing is painted for a transparent control or a CLR_NONE pane; an end colour that is CLR_NONE
// or equal to the pane gives a plain fill, any other gives a gradient in nGradient's direction.
void paintPane(Painter& p, const Rect& r, Control& c) {
  if (c.lTransparent()) return;
  const Color pane = c.nClrPane();
  const Color end = c.nClrPaneEnd();
  if (pane == CLR_NONE) return;
  if (end == CLR_NONE || end == pane)
    p.FillRect(r, pane);
  else
    p.FillGradient(r, pane, end, c.nGradient());
}

void paintBevel(Painter& p, const Rect& r, BevelStyle style) {
  // Rects under 2 pixels in either direction get no edges. For {0, 0, 10, 5} the edges run at x 0
  // and 8 and y 0 and 3.
  if (style == BevelStyle::None || r.nWidth < 2 || r.nHeight < 2) return;
  const Color light = RGB(255, 255, 255), dark = RGB(160, 160, 160), frame = RGB(171, 173, 179);
  // The inner edges, as the lines run through the outermost pixels.
  const int left = r.nLeft, top = r.nTop, right = r.nLeft + r.nWidth - 2, bottom = r.nTop + r.nHeight - 2;
  // Top and left edges take the first colour, bottom and right the second, so dark then light
  // reads as lowered and light then dark as raised.
  auto box = [&](Color topLeft, Color bottomRight) {
    p.Line(left, top, right, top, topLeft);
    p.Line(left, top, left, bottom, topLeft);
    p.Line(left, bottom, right, bottom, bottomRight);
    p.Line(right, top, right, bottom, bottomRight);
  };
  switch (style) {
    case BevelStyle::Lowered: box(dark, light); break;
    case BevelStyle::Raised: box(light, dark); break;
    case BevelStyle::Frame:
      box(dark, light);
      p.Frame({left + 1, top + 1, r.nWidth - 3, r.nHeight - 3}, light);
      break;
    case BevelStyle::Win10: p.Frame({left, top, r.nWidth - 1, r.nHeight - 1}, frame); break;
    case BevelStyle::None: break;
  }
}

}  // namespace detail

// ---------------------------------------------------------------- controls

Control::Control(Component* owner, Control* parent, WindowHandle window)
    : Component(owner), parent_(parent), s_(std::make_unique<detail::ControlState>()) {
  s_->window = window;
  WindowHandle parentWindow = nullptr;
  if (parent_) {
    parentWindow = parent_->s_->window;
    // The parent's children list gives aControls its order and is the list relayout walks.
    parent_->s_->children.push_back(this);
  }
  detail::attachWindow(window, this, parentWindow);
}

Control::~Control() {
  // Owned components, child controls among them, are deleted while this control and its window
  // still exist.
  destroyComponents();
  // Children owned elsewhere outlive this window's children.
  for (Control* child : s_->children) {
    child->parent_ = nullptr;
    child->forgetWindowTree();
  }
  // Children still listed are owned elsewhere: they are cut loose, and their window handles are
  // cleared because their windows go with this one.
  if (parent_) {
    auto& list = parent_->s_->children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  // A window already cleared by forgetWindowTree, when a parent went first, is not released again.
  if (s_->window) detail::releaseWindow(s_->window);
}

void Control::forgetWindowTree() {
  s_->window = nullptr;
  for (Control* child : s_->children) child->forgetWindowTree();
}

WindowHandle Control::hWnd() const { return s_->window; }

std::vector<Control*> Control::aControls() const { return s_->children; }

// A form's own factor counts only when positive; otherwise the application's factor is used.
double Control::ScaleFactor() const {
  const Form* f = oForm();
  if (f && f->factor_ > 0) return f->factor_;
  return Application().ScaleFactor();
}

double Control::FontScaleFactor() const {
  const Form* f = oForm();
  if (f && f->fontFactor_ > 0) return f->fontFactor_;
  return Application().FontScaleFactor();
}

int Control::scaled(int designPixels) const {
  // Rounds to the nearest pixel: at factor 1.25, 13 design pixels become 16.25, then 16.
  return static_cast<int>(std::lround(designPixels * ScaleFactor()));
}

void Control::SetBounds(int left, int top, int width, int height) {
  // Before creation only the design rect is stored; Create applies it through applyGeometry.
  s_->design = {left, top, width, height};
  s_->boundsSet = true;
  if (lCreated()) applyGeometry();
}

Rect Control::BoundsInWindow() const {
  // Before creation this is the design rect unchanged; after, the real rect in the top-level
  // window is divided by the factor.
  if (!lCreated() || !s_->window) return s_->design;
  const double f = ScaleFactor();
  const Rect at = detail::rectInTopLevel(s_->window);
  auto back = [f](int v) { return static_cast<int>(std::lround(v / f)); };
  return {back(at.nLeft), back(at.nTop), back(at.nWidth), back(at.nHeight)};
}

Rect Control::Bounds() const {
  if (!lCreated() || !s_->window) return s_->design;
  const double f = ScaleFactor();
  const Rect g = detail::windowRect(s_->window);
  auto back = [f](int v) { return static_cast<int>(std::lround(v / f)); };
  if (const auto* form = dynamic_cast<const Form*>(this)) {
    // A form's bounds are those of its window, frame included.
    const auto [fw, fh] = Form::frameSize(form->nBorderStyle());
    return {back(g.nLeft), back(g.nTop), back(g.nWidth) + fw, back(g.nHeight) + fh};
  }
  Rect origin;
  // The parent's client origin can be non-zero (a group box's top margin, for one), so it is
  // subtracted to get bounds relative to the client area.
  if (parent_ && parent_->s_->window) origin = detail::clientRect(parent_->s_->window);
  const Rect actual{g.nLeft - origin.nLeft, g.nTop - origin.nTop, g.nWidth, g.nHeight};
  // Where the control still stands as designed, the design values (scaling
  // rounds, and back again it would not always give them).
  const Rect& d = s_->design;
  // At factor 0.5, a design width of 3 scales to 2, which would come back as 4, so while the
  // window still matches the scaled design, the design values are returned.
  if (s_->boundsSet && actual == Rect{scaled(d.nLeft), scaled(d.nTop), scaled(d.nWidth), scaled(d.nHeight)})
    return d;
  return {back(actual.nLeft), back(actual.nTop), back(actual.nWidth), back(actual.nHeight)};
}

Rect Control::ActualBounds() const { return s_->window ? detail::windowRect(s_->window) : Rect{}; }

int Control::nClientWidth() const { return s_->window ? detail::clientRect(s_->window).nWidth : 0; }
int Control::nClientHeight() const { return s_->window ? detail::clientRect(s_->window).nHeight : 0; }

int Control::nAnchors() const { return s_->anchors; }

void Control::nAnchors(int anchors) {
  s_->anchors = anchors;
  // The anchor base is recorded again, so anchors measure from where the control stands now.
  if (lCreated()) recordAnchorBase();
}

Align Control::nAlign() const { return s_->align; }

void Control::nAlign(Align align) {
  s_->align = align;
  // The parent lays its children out again, so an aligned control takes its place at once.
  if (lCreated() && parent_) parent_->relayout();
}

Font Control::oFont() const {
  // Without a font of its own the control takes its parent's, up the chain, and a default Font
  // when no control has one.
  if (s_->font) return *s_->font;
  if (parent_) return parent_->oFont();
  return Font{};
}

void Control::oFont(Font font) {
  s_->font = std::move(font);
  if (lCreated()) applyFont();
}

bool Control::HasOwnFont() const { return s_->font.has_value(); }

void Control::applyFont() {
  if (!s_->window) return;
  // Only a font of its own is pushed to the window; inherited ones are not set here, but
  // fontApplied runs either way.
  if (s_->font) detail::setWindowFont(s_->window, *s_->font, FontScaleFactor());
  fontApplied();
}

Color Control::nClrText() const {
  if (s_->clrText != CLR_NONE) return s_->clrText;
  // Without a colour of its own, the window's default text colour, and clWindowText when there is
  // no window.
  return s_->window ? detail::defaultTextColor(s_->window) : clWindowText;
}

Color Control::ownTextColor() const { return s_->clrText; }

void Control::nClrText(Color color) {
  s_->clrText = color;
  if (lCreated()) colorsApplied();
}

Color Control::nClrPane() const { return s_->clrPane; }
void Control::nClrPane(Color color) {
  s_->clrPane = color;
  if (lCreated()) colorsApplied();
}
Color Control::nClrPaneEnd() const { return s_->clrPaneEnd; }
void Control::nClrPaneEnd(Color color) {
  s_->clrPaneEnd = color;
  if (lCreated()) colorsApplied();
}
Gradient Control::nGradient() const { return s_->gradient; }
void Control::nGradient(Gradient direction) {
  s_->gradient = direction;
  // Gradient and transparency are read by paintPane while painting, so a repaint is all they need.
  if (s_->window) detail::updateWindow(s_->window);
}
bool Control::lTransparent() const { return s_->transparent; }
void Control::lTransparent(bool transparent) {
  s_->transparent = transparent;
  if (s_->window) detail::updateWindow(s_->window);
}

void Control::colorsApplied() {
  if (!s_->window) return;
  // Only a text colour of its own reaches the window; the pane colours take effect on repaint.
  if (s_->clrText != CLR_NONE) detail::setWindowTextColor(s_->window, s_->clrText);
  detail::updateWindow(s_->window);
}

bool Control::lVisible() const { return s_->visible; }

void Control::lVisible(bool visible) {
  s_->visible = visible;
  if (lCreated() && s_->window) {
    detail::showWindow(s_->window, visible);
    // Hiding or showing changes the space aligned siblings share, so the parent relays out.
    if (parent_) parent_->relayout();
  }
}

bool Control::lEnabled() const { return s_->enabled; }
void Control::lEnabled(bool enabled) {
  s_->enabled = enabled;
  if (s_->window) detail::enableWindow(s_->window, enabled);
}

bool Control::lTabStop() const { return s_->tabStop; }
void Control::lTabStop(bool tabStop) {
  s_->tabStop = tabStop;
  // Only a switch to false is passed on to the window, here and in Create.
  if (lCreated() && s_->window && !tabStop) detail::setTabStop(s_->window, false);
}

const std::string& Control::cToolTip() const { return s_->toolTip; }
void Control::cToolTip(std::string tip) {
  s_->toolTip = std::move(tip);
  if (s_->window) detail::setToolTip(s_->window, s_->toolTip);
}

std::string Control::cText() const { return text_; }

// One setter for every control: each shows its text in textApplied().
void Control::cText(std::string text) {
  text_ = std::move(text);
  if (s_->window) textApplied();
}

void Control::SetFocus() {
  if (s_->window) detail::focusWindow(s_->window);
}

bool Control::HasFocus() const { return s_->window && detail::windowHasFocus(s_->window); }

void Control::Refresh() {
  if (s_->window) detail::repaintWindow(s_->window);
}

void Control::Create() {
  // Until markCreated at the end, lCreated() stays false, so hooks that check it (a label's
  // textApplied) skip work that created() then does once; geometry comes before text so auto-size
  // measures against the placed window.
  if (lCreated()) return;
  WindowHandle w = s_->window;
  applyFont();
  colorsApplied();
  detail::enableWindow(w, s_->enabled);
  if (!s_->tabStop) detail::setTabStop(w, false);
  if (!s_->toolTip.empty()) detail::setToolTip(w, s_->toolTip);
  applyGeometry();
  textApplied();
  created();
  if (s_->visible) detail::showWindow(w, true);
  if (parent_) parent_->relayout();
  markCreated();
}

void Control::applyGeometry() {
  // Without SetBounds the window keeps its own rect, and only the anchor base is taken from it.
  if (!s_->boundsSet) {
    recordAnchorBase();
    return;
  }
  Rect origin;
  if (parent_ && parent_->s_->window) origin = detail::clientRect(parent_->s_->window);
  // At factor 1.5 a design rect {10, 20, 100, 30} under a client origin of (0, 24) puts the window
  // at (15, 54), 150 by 45.
  setActualGeometry(origin.nLeft + scaled(s_->design.nLeft), origin.nTop + scaled(s_->design.nTop),
                    scaled(s_->design.nWidth), scaled(s_->design.nHeight), true);
  if (parent_ && s_->align != Align::None) parent_->relayout();
}

void Control::setActualGeometry(int x, int y, int w, int h, bool record) {
  if (!s_->window) return;
  const Rect old = detail::windowRect(s_->window);
  // Negative sizes are clamped to 0; record is true for design placement and auto-size, false from
  // relayout, so anchor bases stay where they were set.
  detail::setWindowRect(s_->window, {x, y, std::max(0, w), std::max(0, h)});
  if (record) recordAnchorBase();
  const Rect now = detail::windowRect(s_->window);
  // Children are laid out again only when the size actually changed, compared as the window
  // reports it after the change.
  if (old.nWidth != now.nWidth || old.nHeight != now.nHeight) relayout();
}

void Control::setActualSize(int width, int height, bool keepRight, bool keepCenter) {
  if (!s_->window) return;
  const Rect g = detail::windowRect(s_->window);
  int x = g.nLeft;
  // A window at x 100 and 80 wide shrunk to 50 moves to x 130 to keep its right edge, or to 115 to
  // keep its centre; with both flags the centre wins, being assigned last.
  if (keepRight) x = g.nLeft + g.nWidth - width;
  if (keepCenter) x = g.nLeft + (g.nWidth - width) / 2;
  setActualGeometry(x, g.nTop, width, height, true);
}

void Control::recordAnchorBase() {
  // Without both windows haveBase stays as it was, and relayout leaves an unrecorded control where
  // it is.
  if (!s_->window || !parent_ || !parent_->s_->window) return;
  s_->base = detail::windowRect(s_->window);
  const Rect client = detail::clientRect(parent_->s_->window);
  s_->parentBaseWidth = client.nWidth;
  s_->parentBaseHeight = client.nHeight;
  s_->haveBase = true;
}

void Control::relayout() {
  // inRelayout keeps a nested call on this same control, through a child's geometry change, from
  // laying it out again halfway.
  if (!s_->window || s_->inRelayout) return;
  s_->inRelayout = true;
  const Rect client = detail::clientRect(s_->window);
  int left = client.nLeft, top = client.nTop;
  int right = client.nLeft + client.nWidth, bottom = client.nTop + client.nHeight;
  auto place = [](Control* c, int x, int y, int cw, int ch) {
    c->setActualGeometry(x, y, cw, ch, false);
  };
  // First pass: edge-aligned children, in creation order, each take a strip off the free area and
  // keep their own height or width.
  for (Control* c : s_->children) {
    if (!c->lCreated() || !c->s_->visible || !c->s_->window) continue;
    const Rect size = detail::windowRect(c->s_->window);
    switch (c->s_->align) {
      case Align::Top:
        place(c, left, top, right - left, size.nHeight);
        top += size.nHeight;
        break;
      case Align::Bottom:
        place(c, left, bottom - size.nHeight, right - left, size.nHeight);
        bottom -= size.nHeight;
        break;
      case Align::Left:
        place(c, left, top, size.nWidth, bottom - top);
        left += size.nWidth;
        break;
      case Align::Right:
        place(c, right - size.nWidth, top, size.nWidth, bottom - top);
        right -= size.nWidth;
        break;
      default: break;
    }
  }
  // Second pass: client-aligned children fill what is left, and anchored ones move by how much
  // this client area changed since their base was recorded.
  for (Control* c : s_->children) {
    if (!c->lCreated() || !c->s_->window) continue;
    if (c->s_->align == Align::Client) {
      if (c->s_->visible) place(c, left, top, right - left, bottom - top);
      continue;
    }
    if (c->s_->align != Align::None || !c->s_->haveBase) continue;
    const Rect b = c->s_->base;
    const int dw = client.nWidth - c->s_->parentBaseWidth;
    const int dh = client.nHeight - c->s_->parentBaseHeight;
    const int a = c->s_->anchors;
    int x = b.nLeft, y = b.nTop, cw = b.nWidth, ch = b.nHeight;
    // A child whose base x is 200, with the parent grown from 400 to 500 wide, goes to x 300
    // anchored right only, grows 100 wider anchored left and right, and moves 50 with neither.
    if ((a & akLeft) && (a & akRight))
      cw += dw;
    else if (a & akRight)
      x += dw;
    else if (!(a & akLeft))
      x += dw / 2;
    if ((a & akTop) && (a & akBottom))
      ch += dh;
    else if (a & akBottom)
      y += dh;
    else if (!(a & akTop))
      y += dh / 2;
    place(c, x, y, cw, ch);
  }
  s_->inRelayout = false;
}

void Control::kitResized() {
  relayout();
  // Laying out comes before OnResize, so a form's handler sees its children already in place.
  if (auto* form = dynamic_cast<Form*>(this); form && form->OnResize) form->OnResize(*form);
}

void Control::kitClicked() {
  if (OnClick) OnClick(*this);
}

void Control::kitPaintBackground(Painter& painter) {
  // Without a window there is nothing to paint on.
  if (hWnd()) detail::paintPane(painter, painter.Area(), *this);
}

}  // namespace kit
