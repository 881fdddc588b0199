#include "platform/gui/Component.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "platform/gui/Application.h"
#include "platform/core/CodePage.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/core/Os.h"
#include "platform/gui/QtKit.h"
#include "platform/gui/Widgets_p.h"

namespace kit {

// ---------------------------------------------------------------- texts

QString toQString(std::string_view cp1252) {
  bool ascii = true;
  for (char c : cp1252)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return QString::fromLatin1(cp1252.data(), static_cast<qsizetype>(cp1252.size()));
  const std::string utf8 = toUtf8(cp1252);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString toLocalPath(std::string_view cp1252) {
  const std::string native = os::nativeName(cp1252);
  QString path = QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
#ifndef _WIN32
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
  return path;
}

std::optional<std::string> fromLocalPath(const QString& path) {
  const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
  return os::programName(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
}

std::string describeLocalPath(const QString& path) {
  const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
  return os::describeName(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
}

QString toDisplayText(std::string_view cp1252) {
  QString s = toQString(cp1252);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QColor toQColor(Color color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

Color fromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// ---------------------------------------------------------------- fonts

std::string fontFamilyFor(std::string_view windowsFace) {
  const std::string face = upper(windowsFace);
  if (face == "ARIAL" || face == "HELVETICA" || face == "MS SANS SERIF" ||
      face == "MICROSOFT SANS SERIF" || face == "ARIAL UNICODE MS" || face == "SANS SERIF")
    return "Liberation Sans";
  if (face == "ARIAL NARROW") return "Liberation Sans Narrow";
  if (face == "TIMES NEW ROMAN" || face == "TIMES" || face == "MS SERIF" || face == "SERIF")
    return "Liberation Serif";
  if (face == "COURIER NEW" || face == "COURIER" || face == "LUCIDA CONSOLE" ||
      face == "CONSOLAS" || face == "FIXEDSYS")
    return "Liberation Mono";
  if (face == "TAHOMA" || face == "SEGOE UI" || face == "VERDANA" || face == "MS SHELL DLG" ||
      face == "MS SHELL DLG 2" || face.empty())
    return "DejaVu Sans";
  return std::string(windowsFace);
}

QFont toQFont(const Font& font, double factor) {
  detail::ensureQt();
  QString family = toQString(fontFamilyFor(font.cFace));
  QFont q(family);
  if (family == QLatin1String("Liberation Sans Narrow") &&
      !QFontDatabase::hasFamily(QStringLiteral("Liberation Sans Narrow"))) {
    // Without the narrow face, the regular one drawn narrower.
    q.setFamily(QStringLiteral("Liberation Sans"));
    q.setStretch(82);
  }
  const double points = font.nSize * factor;
  q.setPointSizeF(points > 0.5 ? points : 0.5);
  q.setWeight(static_cast<QFont::Weight>(std::clamp(font.nWeight > 0 ? font.nWeight : 400, 1, 1000)));
  q.setItalic(font.lItalic);
  q.setUnderline(font.lUnderline);
  q.setStrikeOut(font.lStrikeOut);
  return q;
}

double TextWidth(const Font& font, std::string_view text) {
  return QFontMetricsF(toQFont(font)).horizontalAdvance(toQString(text));
}

double TextHeight(const Font& font, std::string_view text) {
  (void)text;  // the line height, whatever the letters
  return QFontMetricsF(toQFont(font)).height();
}

Control* controlOf(const QWidget* widget) {
  auto* link = dynamic_cast<const detail::ControlLink*>(widget);
  return link ? link->control : nullptr;
}

// ---------------------------------------------------------------- components

Component::Component(Component* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

Component::~Component() {
  destroyComponents();
  if (owner_) {
    auto& list = owner_->components_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void Component::destroyComponents() {
  while (!components_.empty()) delete components_.back();
}

Form* Component::oForm() const {
  for (const Component* c = this; c; c = c->owner_)
    if (auto* f = dynamic_cast<const Form*>(c)) return const_cast<Form*>(f);
  return nullptr;
}

void Component::Create() { markCreated(); }

void Component::markCreated() {
  created_ = true;
  if (OnCreate) OnCreate(*this);
}

// ---------------------------------------------------------------- controls

namespace detail {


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
  if (style == BevelStyle::None || r.nWidth < 2 || r.nHeight < 2) return;
  const Color light = RGB(255, 255, 255), dark = RGB(160, 160, 160), frame = RGB(171, 173, 179);
  // The inner edges, as the lines run through the outermost pixels.
  const int left = r.nLeft, top = r.nTop, right = r.nLeft + r.nWidth - 2, bottom = r.nTop + r.nHeight - 2;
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

void PaneWidget::paintEvent(QPaintEvent*) {
  if (!control) return;
  QPainter qp(this);
  QtPainter p(qp, *this);
  control->kitPaintBackground(p);
  if (auto* bevel = dynamic_cast<Bevel*>(control)) bevel->kitPaintFrame(p);
}

}  // namespace detail

Control::Control(Component* owner, Control* parent, WindowHandle handle)
    : Component(owner), parent_(parent), s_(std::make_unique<detail::ControlState>()) {
  detail::ensureQt();
  QWidget* widget = toQWidget(handle);
  s_->widget = widget;
  if (auto* link = dynamic_cast<detail::ControlLink*>(widget)) link->control = this;
  if (parent_) {
    widget->setParent(widgetOf(parent_));
    parent_->s_->children.push_back(this);
  }
  widget->hide();
}

Control::~Control() {
  destroyComponents();
  if (parent_) {
    auto& list = parent_->s_->children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  if (s_->widget) {
    if (auto* link = dynamic_cast<detail::ControlLink*>(s_->widget.data())) link->control = nullptr;
    delete s_->widget.data();
  }
}

WindowHandle Control::hWnd() const { return toHandle(s_->widget.data()); }

QWidget* widgetOf(const Control* control) { return control ? toQWidget(control->hWnd()) : nullptr; }

std::vector<Control*> Control::aControls() const { return s_->children; }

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
  return static_cast<int>(std::lround(designPixels * ScaleFactor()));
}

void Control::SetBounds(int left, int top, int width, int height) {
  s_->design = {left, top, width, height};
  s_->boundsSet = true;
  if (lCreated()) applyGeometry();
}

Rect Control::BoundsInWindow() const {
  QWidget* w = widgetOf(this);
  if (!lCreated() || !w) return s_->design;
  const double f = ScaleFactor();
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  auto back = [f](int v) { return static_cast<int>(std::lround(v / f)); };
  return {back(at.x()), back(at.y()), back(w->width()), back(w->height())};
}

Rect Control::Bounds() const {
  if (!lCreated() || !widgetOf(this)) return s_->design;
  const double f = ScaleFactor();
  const QRect g = widgetOf(this)->geometry();
  auto back = [f](int v) { return static_cast<int>(std::lround(v / f)); };
  if (const auto* form = dynamic_cast<const Form*>(this)) {
    // A form's bounds are those of its window, frame included.
    const auto [fw, fh] = Form::frameSize(form->nBorderStyle());
    return {back(g.x()), back(g.y()), back(g.width()) + fw, back(g.height()) + fh};
  }
  QPoint origin;
  if (parent_ && widgetOf(parent_)) origin = widgetOf(parent_)->contentsRect().topLeft();
  const Rect actual{g.x() - origin.x(), g.y() - origin.y(), g.width(), g.height()};
  // Where the control still stands as designed, the design values (scaling
  // rounds, and back again it would not always give them).
  const Rect& d = s_->design;
  if (s_->boundsSet && actual == Rect{scaled(d.nLeft), scaled(d.nTop), scaled(d.nWidth), scaled(d.nHeight)})
    return d;
  return {back(actual.nLeft), back(actual.nTop), back(actual.nWidth), back(actual.nHeight)};
}

Rect Control::ActualBounds() const {
  if (!widgetOf(this)) return {};
  const QRect g = widgetOf(this)->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

int Control::nClientWidth() const { return widgetOf(this) ? widgetOf(this)->contentsRect().width() : 0; }
int Control::nClientHeight() const { return widgetOf(this) ? widgetOf(this)->contentsRect().height() : 0; }

int Control::nAnchors() const { return s_->anchors; }

void Control::nAnchors(int anchors) {
  s_->anchors = anchors;
  if (lCreated()) recordAnchorBase();
}

Align Control::nAlign() const { return s_->align; }

void Control::nAlign(Align align) {
  s_->align = align;
  if (lCreated() && parent_) parent_->relayout();
}

Font Control::oFont() const {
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
  if (!widgetOf(this)) return;
  if (s_->font) widgetOf(this)->setFont(toQFont(*s_->font, FontScaleFactor()));
  fontApplied();
}

Color Control::nClrText() const {
  if (s_->clrText != CLR_NONE) return s_->clrText;
  return widgetOf(this) ? fromQColor(widgetOf(this)->palette().color(QPalette::WindowText)) : clWindowText;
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
  if (widgetOf(this)) widgetOf(this)->update();
}
bool Control::lTransparent() const { return s_->transparent; }
void Control::lTransparent(bool transparent) {
  s_->transparent = transparent;
  if (widgetOf(this)) widgetOf(this)->update();
}

void Control::colorsApplied() {
  QWidget* w = widgetOf(this);
  if (!w) return;
  if (s_->clrText != CLR_NONE) {
    QPalette pal = w->palette();
    const QColor c = toQColor(s_->clrText);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::ButtonText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
  }
  w->update();
}

bool Control::lVisible() const { return s_->visible; }

void Control::lVisible(bool visible) {
  s_->visible = visible;
  if (lCreated() && widgetOf(this)) {
    widgetOf(this)->setVisible(visible);
    if (parent_) parent_->relayout();
  }
}

bool Control::lEnabled() const { return s_->enabled; }
void Control::lEnabled(bool enabled) {
  s_->enabled = enabled;
  if (widgetOf(this)) widgetOf(this)->setEnabled(enabled);
}

bool Control::lTabStop() const { return s_->tabStop; }
void Control::lTabStop(bool tabStop) {
  s_->tabStop = tabStop;
  if (lCreated() && widgetOf(this) && !tabStop) widgetOf(this)->setFocusPolicy(Qt::NoFocus);
}

const std::string& Control::cToolTip() const { return s_->toolTip; }
void Control::cToolTip(std::string tip) {
  s_->toolTip = std::move(tip);
  if (widgetOf(this)) widgetOf(this)->setToolTip(toQString(s_->toolTip));
}

std::string Control::cText() const { return text_; }

// One setter for every control: each shows its text in textApplied().
void Control::cText(std::string text) {
  text_ = std::move(text);
  if (widgetOf(this)) textApplied();
}

void Control::SetFocus() {
  if (widgetOf(this)) widgetOf(this)->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const { return widgetOf(this) && widgetOf(this)->hasFocus(); }

void Control::Refresh() {
  if (widgetOf(this)) widgetOf(this)->repaint();
}

void Control::Create() {
  if (lCreated()) return;
  QWidget* w = widgetOf(this);
  applyFont();
  colorsApplied();
  w->setEnabled(s_->enabled);
  if (!s_->tabStop) w->setFocusPolicy(Qt::NoFocus);
  if (!s_->toolTip.empty()) w->setToolTip(toQString(s_->toolTip));
  applyGeometry();
  textApplied();
  created();
  if (s_->visible) w->show();
  if (parent_) parent_->relayout();
  markCreated();
}

void Control::applyGeometry() {
  if (!s_->boundsSet) {
    recordAnchorBase();
    return;
  }
  QPoint origin;
  if (parent_ && widgetOf(parent_)) origin = widgetOf(parent_)->contentsRect().topLeft();
  setActualGeometry(origin.x() + scaled(s_->design.nLeft), origin.y() + scaled(s_->design.nTop),
                    scaled(s_->design.nWidth), scaled(s_->design.nHeight), true);
  if (parent_ && s_->align != Align::None) parent_->relayout();
}

void Control::setActualGeometry(int x, int y, int w, int h, bool record) {
  QWidget* widget = widgetOf(this);
  if (!widget) return;
  const QRect old = widget->geometry();
  widget->setGeometry(x, y, std::max(0, w), std::max(0, h));
  if (record) recordAnchorBase();
  if (old.size() != widget->size()) relayout();
}

void Control::setActualSize(int width, int height, bool keepRight, bool keepCenter) {
  QWidget* widget = widgetOf(this);
  if (!widget) return;
  QRect g = widget->geometry();
  int x = g.x();
  if (keepRight) x = g.x() + g.width() - width;
  if (keepCenter) x = g.x() + (g.width() - width) / 2;
  setActualGeometry(x, g.y(), width, height, true);
}

void Control::recordAnchorBase() {
  if (!widgetOf(this) || !parent_ || !widgetOf(parent_)) return;
  s_->base = widgetOf(this)->geometry();
  s_->parentBase = widgetOf(parent_)->contentsRect().size();
  s_->haveBase = true;
}

void Control::relayout() {
  QWidget* w = widgetOf(this);
  if (!w || s_->inRelayout) return;
  s_->inRelayout = true;
  const QRect client = w->contentsRect();
  int left = client.left(), top = client.top();
  int right = client.left() + client.width(), bottom = client.top() + client.height();
  auto place = [](Control* c, int x, int y, int cw, int ch) {
    c->setActualGeometry(x, y, cw, ch, false);
  };
  for (Control* c : s_->children) {
    if (!c->lCreated() || !c->s_->visible || !widgetOf(c)) continue;
    const QSize size = widgetOf(c)->size();
    switch (c->s_->align) {
      case Align::Top:
        place(c, left, top, right - left, size.height());
        top += size.height();
        break;
      case Align::Bottom:
        place(c, left, bottom - size.height(), right - left, size.height());
        bottom -= size.height();
        break;
      case Align::Left:
        place(c, left, top, size.width(), bottom - top);
        left += size.width();
        break;
      case Align::Right:
        place(c, right - size.width(), top, size.width(), bottom - top);
        right -= size.width();
        break;
      default: break;
    }
  }
  for (Control* c : s_->children) {
    if (!c->lCreated() || !widgetOf(c)) continue;
    if (c->s_->align == Align::Client) {
      if (c->s_->visible) place(c, left, top, right - left, bottom - top);
      continue;
    }
    if (c->s_->align != Align::None || !c->s_->haveBase) continue;
    const QRect b = c->s_->base;
    const int dw = client.width() - c->s_->parentBase.width();
    const int dh = client.height() - c->s_->parentBase.height();
    const int a = c->s_->anchors;
    int x = b.x(), y = b.y(), cw = b.width(), ch = b.height();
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
  if (auto* form = dynamic_cast<Form*>(this); form && form->OnResize) form->OnResize(*form);
}

void Control::kitClicked() {
  if (OnClick) OnClick(*this);
}

void Control::kitPaintBackground(Painter& painter) {
  if (hWnd()) detail::paintPane(painter, painter.Area(), *this);
}

}  // namespace kit
