// The kit's windows on Qt: each control's window is a QWidget.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPointer>

#include <algorithm>
#include <climits>

#include "platform/core/CodePage.h"
#include "platform/core/Os.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Form.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/qt/QtKit.h"
#include "platform/gui/qt/Widgets_qt_p.h"

namespace kit {

// ---------------------------------------------------------------- texts

QString toQString(std::string_view cp1252) {
  // Pure ASCII bytes read the same as Latin-1, so they take the fast path. Any byte of 0x80 or
  // above goes through UTF-8, because Windows-1252 differs from Latin-1 in 0x80–0x9F.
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
  // decodeName reads the OS layer's bytes in the local 8-bit file name encoding.
  QString path = QFile::decodeName(QByteArray(native.data(), static_cast<qsizetype>(native.size())));
#ifndef _WIN32
  // For example, "dir\sub\file.txt" becomes "dir/sub/file.txt" on systems other than Windows.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
  return path;
}

std::optional<std::string> fromLocalPath(const QString& path) {
  // Separators are made native before encoding, so the OS layer sees backslashes on Windows.
  const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
  return os::programName(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
}

std::string describeLocalPath(const QString& path) {
  const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
  return os::describeName(std::string_view(native.constData(), static_cast<std::size_t>(native.size())));
}

QString toDisplayText(std::string_view cp1252) {
  QString s = toQString(cp1252);
  // CR LF must be replaced before lone CR. Otherwise "a\r\nb" would become "a\n\nb" instead of
  // "a\nb".
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QColor toQColor(Color color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

Color fromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

// ---------------------------------------------------------------- fonts

std::string fontFamilyFor(std::string_view windowsFace) {
  // Comparison is case-insensitive through upper(). A face not listed is returned with its
  // original spelling.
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
  // When the narrow family is not installed, the regular Liberation Sans is used at 82 percent
  // stretch instead.
  if (family == QLatin1String("Liberation Sans Narrow") &&
      !QFontDatabase::hasFamily(QStringLiteral("Liberation Sans Narrow"))) {
    // Without the narrow face, the regular one drawn narrower.
    q.setFamily(QStringLiteral("Liberation Sans"));
    q.setStretch(82);
  }
  const double points = font.nSize * factor;
  // The size is floored at 0.5 points. For example, nSize 8 with factor 0.05 gives 0.4, which
  // becomes 0.5; zero or negative sizes also become 0.5.
  q.setPointSizeF(points > 0.5 ? points : 0.5);
  // A weight of 0 or below means 400, and the result is clamped to Qt's range of 1 to 1000.
  q.setWeight(static_cast<QFont::Weight>(std::clamp(font.nWeight > 0 ? font.nWeight : 400, 1, 1000)));
  q.setItalic(font.lItalic);
  q.setUnderline(font.lUnderline);
  q.setStrikeOut(font.lStrikeOut);
  return q;
}

double TextWidth(const Font& font, std::string_view text) {
  // Measured with the font at factor 1.0, unlike setWindowFont, which passes its own factor.
  return QFontMetricsF(toQFont(font)).horizontalAdvance(toQString(text));
}

double TextHeight(const Font& font, std::string_view text) {
  (void)text;  // the line height, whatever the letters
  return QFontMetricsF(toQFont(font)).height();
}

Control* controlOf(const QWidget* widget) {
  // dynamic_cast is needed because kit widgets carry ControlLink as a second base beside the
  // QWidget. A plain Qt widget yields null.
  auto* link = dynamic_cast<const detail::ControlLink*>(widget);
  return link ? link->control : nullptr;
}

QWidget* widgetOf(const Control* control) { return control ? toQWidget(control->hWnd()) : nullptr; }

namespace detail {

void PaneWidget::paintEvent(QPaintEvent*) {
  // A widget with no attached control, or one already released, paints nothing.
  if (!control) return;
  QPainter qp(this);
  QtPainter p(qp, *this);
  control->kitPaintBackground(p);
  // A Bevel gets its frame drawn over the background.
  if (auto* bevel = dynamic_cast<Bevel*>(control)) bevel->kitPaintFrame(p);
}

namespace {

QRect toQRect(const Rect& r) { return QRect(r.nLeft, r.nTop, r.nWidth, r.nHeight); }
Rect fromQRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

WindowHandle makePaneWindow(PaneKind kind) {
  ensureQt();
  switch (kind) {
    case PaneKind::Pane: return toHandle(new PaneWidget);
    case PaneKind::Form:
      // The access key filter is installed each time a form window is made.
      installAccessKeyFilter();
      return toHandle(new FormWidget);
    case PaneKind::Label: return toHandle(new LabelWidget);
    case PaneKind::GroupBox: return toHandle(new GroupBoxWidget);
    case PaneKind::Image: return toHandle(new ImageWidget);
    case PaneKind::GlassButton: return toHandle(new GlassButtonWidget);
  }
  // Reached only for a kind value outside the listed cases.
  return nullptr;
}

void attachWindow(WindowHandle window, Control* control, WindowHandle parent) {
  ensureQt();
  QWidget* widget = toQWidget(window);
  // Only kit widgets get the control link; any other widget is parented and hidden without one.
  if (auto* link = dynamic_cast<ControlLink*>(widget)) link->control = control;
  if (parent) widget->setParent(toQWidget(parent));
  // Every attached window starts hidden, whether or not it has a parent.
  widget->hide();
}

void releaseWindow(WindowHandle window) {
  QWidget* widget = toQWidget(window);
  // The link is cleared before deletion, so handlers that run during destruction see no control.
  if (auto* link = dynamic_cast<ControlLink*>(widget)) link->control = nullptr;
  delete widget;
}

Rect windowRect(WindowHandle window) { return fromQRect(toQWidget(window)->geometry()); }
void setWindowRect(WindowHandle window, const Rect& r) { toQWidget(window)->setGeometry(toQRect(r)); }
// contentsRect excludes the margin set by setClientTopMargin.
Rect clientRect(WindowHandle window) { return fromQRect(toQWidget(window)->contentsRect()); }

Rect rectInTopLevel(WindowHandle window) {
  QWidget* w = toQWidget(window);
  // The position is relative to the top-level window, not to the direct parent.
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return {at.x(), at.y(), w->width(), w->height()};
}

void setClientTopMargin(WindowHandle window, int pixels) { toQWidget(window)->setContentsMargins(0, pixels, 0, 0); }

void showWindow(WindowHandle window, bool visible) { toQWidget(window)->setVisible(visible); }

bool shownInTopLevel(WindowHandle window) {
  QWidget* w = toQWidget(window);
  // This ignores whether the top-level window itself is shown.
  return w->isVisibleTo(w->window());
}

void enableWindow(WindowHandle window, bool enabled) { toQWidget(window)->setEnabled(enabled); }

void setTabStop(WindowHandle window, bool tabStop) {
  // This only turns tab stops off. Passing true leaves the focus policy as it was.
  if (!tabStop) toQWidget(window)->setFocusPolicy(Qt::NoFocus);
}

void setToolTip(WindowHandle window, const std::string& tip) { toQWidget(window)->setToolTip(toQString(tip)); }

void setWindowText(WindowHandle window, std::string_view cp1252) {
  // The text goes only into the accessible name; nothing visible shows it here.
  toQWidget(window)->setAccessibleName(toDisplayText(cp1252));
}

void setApplicationModal(WindowHandle window, bool modal) {
  toQWidget(window)->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
}

void focusWindow(WindowHandle window) { toQWidget(window)->setFocus(Qt::OtherFocusReason); }
bool windowHasFocus(WindowHandle window) { return toQWidget(window)->hasFocus(); }
WindowHandle focusedWindow() { return toHandle(QApplication::focusWidget()); }

void updateWindow(WindowHandle window) { toQWidget(window)->update(); }
void repaintWindow(WindowHandle window) { toQWidget(window)->repaint(); }

void setWindowFont(WindowHandle window, const Font& font, double factor) {
  toQWidget(window)->setFont(toQFont(font, factor));
}

Color defaultTextColor(WindowHandle window) {
  return fromQColor(toQWidget(window)->palette().color(QPalette::WindowText));
}

void setWindowTextColor(WindowHandle window, Color color) {
  QWidget* w = toQWidget(window);
  QPalette pal = w->palette();
  const QColor c = toQColor(color);
  pal.setColor(QPalette::WindowText, c);
  // The same colour is set for window, button and edit text roles, so labels, buttons and editors
  // all follow it.
  pal.setColor(QPalette::ButtonText, c);
  pal.setColor(QPalette::Text, c);
  w->setPalette(pal);
}

TextExtent measureText(WindowHandle window, std::string_view cp1252, int wrapWidth) {
  const QFontMetrics fm(toQWidget(window)->font());
  const QString text = toDisplayText(cp1252);
  if (wrapWidth > 0) {
    // The tall rectangle lets wrapped text grow downward freely. Empty text is measured as one
    // space, so it still takes one line's height.
    const QRect r = fm.boundingRect(QRect(0, 0, wrapWidth, INT_MAX / 4), Qt::TextWordWrap | Qt::AlignLeft,
                                    text.isEmpty() ? QStringLiteral(" ") : text);
    return {r.width(), r.height()};
  }
  // A trailing newline counts as a line. For example, "ab\ncd\n" splits into three lines and is
  // three line heights tall.
  const QStringList lines = text.split(QLatin1Char('\n'));
  int width = 0;
  for (const QString& line : lines) width = std::max(width, fm.horizontalAdvance(line));
  // Empty text is given the width of one space.
  if (text.isEmpty()) width = fm.horizontalAdvance(QLatin1Char(' '));
  return {width, fm.height() * static_cast<int>(std::max<qsizetype>(1, lines.size()))};
}

int lineHeight(WindowHandle window) { return QFontMetrics(toQWidget(window)->font()).height(); }

bool loadPicture(const std::string& cp1252Path, Picture& picture) {
  // The pixmap is cleared first, so any failure leaves the picture null.
  picture.native().pixmap = QPixmap();
  if (cp1252Path.empty()) return false;
  QImageReader reader(toLocalPath(cp1252Path));
  // Applies the orientation stored in the image file.
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) return false;
  picture.native().pixmap = QPixmap::fromImage(image);
  return true;
}

}  // namespace detail

}  // namespace kit
