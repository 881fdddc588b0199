/*
 * Implements the kit's Painter interface on a QPainter bound to one widget, and holds the
 * Picture's pixmap accessors. Private helpers convert kit rectangles, shades and text flags into
 * Qt types. Every drawing call sets the pen, brush or font it needs before drawing, because that
 * state stays on the shared QPainter between calls. Text is drawn in the widget's current font
 * after toDisplayText converts line breaks.
 */
#include "platform/gui/Painter.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

#include "platform/gui/qt/QtKit.h"
#include "platform/gui/qt/Widgets_qt_p.h"

namespace kit {

namespace {

// Shade channels are read as 16-bit values, with alpha left at full opacity.
QColor toQColor(Shade s) { return QColor::fromRgba64(s.r, s.g, s.b); }

QRectF toQRectF(const RectF& r) { return QRectF(r.nLeft, r.nTop, r.nWidth, r.nHeight); }
QRect toQRect(const Rect& r) { return QRect(r.nLeft, r.nTop, r.nWidth, r.nHeight); }

int textFlags(TextAlign align, VertAlign vertAlign, unsigned flags) {
  // The alignment bits come first, then each kit flag adds its Qt flag. For example, left/top with
  // tfWordWrap gives AlignLeft | AlignTop | TextWordWrap.
  int f = static_cast<int>(detail::qtAlign(align, vertAlign));
  if (flags & tfWordWrap) f |= Qt::TextWordWrap;
  if (flags & tfSingleLine) f |= Qt::TextSingleLine;
  if (flags & tfMnemonic) f |= Qt::TextShowMnemonic;
  return f;
}

}  // namespace

// native_ is always allocated, so the size and null queries can read the pixmap without a check.
Picture::Picture() : native_(std::make_unique<Native>()) {}
Picture::~Picture() = default;
bool Picture::IsNull() const { return native_->pixmap.isNull(); }
int Picture::nWidth() const { return native_->pixmap.width(); }
int Picture::nHeight() const { return native_->pixmap.height(); }

namespace detail {

Qt::Alignment qtAlign(TextAlign h, VertAlign v) {
  Qt::Alignment a;
  switch (h) {
    case TextAlign::Left: a = Qt::AlignLeft; break;
    case TextAlign::Right: a = Qt::AlignRight; break;
    case TextAlign::Center: a = Qt::AlignHCenter; break;
  }
  switch (v) {
    case VertAlign::Top: a |= Qt::AlignTop; break;
    case VertAlign::Center: a |= Qt::AlignVCenter; break;
    case VertAlign::Bottom: a |= Qt::AlignBottom; break;
  }
  return a;
}

QtPainter::QtPainter(QPainter& painter, const QWidget& widget) : p_(painter), widget_(widget) {}

Rect QtPainter::Area() const {
  const QRect r = widget_.rect();
  return {r.x(), r.y(), r.width(), r.height()};
}

void QtPainter::Antialias() { p_.setRenderHint(QPainter::Antialiasing); }

void QtPainter::FillRect(const Rect& r, Color color) { p_.fillRect(toQRect(r), toQColor(color)); }

void QtPainter::FillGradient(const Rect& r, Color from, Color to, Gradient direction) {
  const QRect q = toQRect(r);
  // Vertical runs the gradient from top to bottom; any other direction runs it left to right.
  QLinearGradient g = direction == Gradient::Vertical ? QLinearGradient(q.topLeft(), q.bottomLeft())
                                                      : QLinearGradient(q.topLeft(), q.topRight());
  g.setColorAt(0, toQColor(from));
  g.setColorAt(1, toQColor(to));
  p_.fillRect(q, g);
}

void QtPainter::Line(int x1, int y1, int x2, int y2, Color color) {
  p_.setPen(toQColor(color));
  p_.drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void QtPainter::Frame(const Rect& r, Color color) {
  p_.setPen(toQColor(color));
  p_.setBrush(Qt::NoBrush);
  p_.drawRect(toQRect(r));
}

void QtPainter::RoundRect(const RectF& r, double rx, double ry, bool outline, Color pen, double penWidth,
                          bool fill, Color fillColor) {
  // Pen and brush are both set on every call, so an earlier fill or outline does not carry over.
  p_.setPen(outline ? QPen(toQColor(pen), penWidth) : QPen(Qt::NoPen));
  p_.setBrush(fill ? QBrush(toQColor(fillColor)) : QBrush(Qt::NoBrush));
  p_.drawRoundedRect(toQRectF(r), rx, ry);
}

void QtPainter::LineF(double x1, double y1, double x2, double y2, Color color, double width) {
  p_.setPen(QPen(toQColor(color), width));
  p_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void QtPainter::FillRoundRect(const RectF& r, double radius, Shade shade) {
  QPainterPath path;
  // The same radius is used on both axes.
  path.addRoundedRect(toQRectF(r), radius, radius);
  p_.fillPath(path, toQColor(shade));
}

void QtPainter::FillRoundRectGradient(const RectF& r, double radius,
                                      const std::vector<std::pair<double, Shade>>& stops) {
  const QRectF q = toQRectF(r);
  QPainterPath path;
  path.addRoundedRect(q, radius, radius);
  QLinearGradient g(q.topLeft(), q.bottomLeft());
  // Stop positions run from 0 at the top edge to 1 at the bottom edge.
  for (const auto& [at, shade] : stops) g.setColorAt(at, toQColor(shade));
  p_.fillPath(path, g);
}

void QtPainter::RoundFrame(const RectF& r, double radius, Color color, bool dotted) {
  p_.setBrush(Qt::NoBrush);
  // The frame is always one pixel wide.
  p_.setPen(QPen(toQColor(color), 1, dotted ? Qt::DotLine : Qt::SolidLine));
  p_.drawRoundedRect(toQRectF(r), radius, radius);
}

void QtPainter::Text(const Rect& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
                     unsigned flags) {
  // The font is read from the widget on every call, so a font change shows at the next paint.
  p_.setFont(widget_.font());
  p_.setPen(toQColor(color));
  p_.drawText(toQRect(r), textFlags(align, vertAlign, flags), toDisplayText(text));
}

void QtPainter::Text(const RectF& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
                     unsigned flags) {
  p_.setFont(widget_.font());
  p_.setPen(toQColor(color));
  p_.drawText(toQRectF(r), textFlags(align, vertAlign, flags), toDisplayText(text));
}

void QtPainter::DrawPicture(const Picture& picture, const Rect& target, const Rect& clip) {
  // Smooth scaling is set outside save(), so it stays on for later drawing with this painter.
  p_.setRenderHint(QPainter::SmoothPixmapTransform);
  // save and restore confine the clip to this one picture.
  p_.save();
  p_.setClipRect(toQRect(clip));
  p_.drawPixmap(toQRect(target), picture.native().pixmap);
  p_.restore();
}

}  // namespace detail

}  // namespace kit
