// The Qt widgets behind the kit's controls (inside the kit only).
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/Component.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/Painter.h"

namespace kit {

// Null until loadPicture succeeds.
struct Picture::Native {
  QPixmap pixmap;
};

}  // namespace kit

namespace kit::detail {

// Every kit widget knows its control.
class ControlLink {
 public:
  virtual ~ControlLink() = default;
  // Set by attachWindow and cleared by releaseWindow. While it is null, the widget reports nothing
  // and pane painting is skipped.
  Control* control = nullptr;
};

void ensureQt();

// Starts Qt before the widget's Qt base is built (bases go in order).
struct QtStarter {
  // Listed as the first base, QtStarter is built before Base, so the application exists before any
  // QWidget is constructed.
  QtStarter() { ensureQt(); }
};

template <class Base>
class KitWidget : private QtStarter, public Base, public ControlLink {
 public:
  template <class... A>
  explicit KitWidget(A&&... args) : QtStarter(), Base(std::forward<A>(args)...) {}

  // Whether a released left button counts as a click of the control.
  bool reportsClicks = true;

 protected:
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    // The base handles the resize first, then the control is told.
    if (control) control->kitResized();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Base::mouseReleaseEvent(e);
    // A click counts only for a left release inside the widget. Pressing, dragging out and
    // releasing outside gives no click.
    if (control && reportsClicks && e->button() == Qt::LeftButton &&
        this->rect().contains(e->position().toPoint()))
      control->kitClicked();
  }
};

// Forms, bevels and panels: the background (solid, gradient or nothing) and
// whatever the control draws over it.
class PaneWidget : public KitWidget<QWidget> {
 public:
  PaneWidget() = default;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Alt with an access key presses its button whatever widget has the focus.
void installAccessKeyFilter();

class FormWidget : public PaneWidget {
 public:
  FormWidget() = default;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
};

class LabelWidget : public KitWidget<QWidget> {
 public:
  LabelWidget() = default;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class GroupBoxWidget : public KitWidget<QWidget> {
 public:
  GroupBoxWidget() = default;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class ImageWidget : public KitWidget<QWidget> {
 public:
  ImageWidget() = default;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class EditWidget : public KitWidget<QLineEdit> {
 public:
  EditWidget();
  QToolButton* button = nullptr;
};

class GlassButtonWidget : public KitWidget<QAbstractButton> {
 public:
  GlassButtonWidget() {
    // Mouse releases on this widget are not reported as control clicks.
    reportsClicks = false;
    // Hover events make enter and leave repaint the button.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent* e) override {
    QAbstractButton::enterEvent(e);
    update();
  }
  void leaveEvent(QEvent* e) override {
    QAbstractButton::leaveEvent(e);
    update();
  }
};

class PushButtonWidget : public KitWidget<QPushButton> {
 public:
  PushButtonWidget() {
    reportsClicks = false;
    // With auto-default off, the button does not become the dialog default when it takes focus.
    setAutoDefault(false);
  }
};

class CheckBoxWidget : public KitWidget<QCheckBox> {
 public:
  // As with the push button, releases are not reported as control clicks.
  CheckBoxWidget() { reportsClicks = false; }
};

class ComboWidget : public KitWidget<QComboBox> {
 public:
  ComboWidget() = default;
};

class ProgressWidget : public KitWidget<QProgressBar> {
 public:
  ProgressWidget() = default;
};

Qt::Alignment qtAlign(TextAlign h, VertAlign v);

// The kit's drawing on a widget, through Qt's painter.
class QtPainter : public Painter {
 public:
  QtPainter(QPainter& painter, const QWidget& widget);

  Rect Area() const override;
  void Antialias() override;
  void FillRect(const Rect& r, Color color) override;
  void FillGradient(const Rect& r, Color from, Color to, Gradient direction) override;
  void Line(int x1, int y1, int x2, int y2, Color color) override;
  void Frame(const Rect& r, Color color) override;
  void RoundRect(const RectF& r, double rx, double ry, bool outline, Color pen, double penWidth, bool fill,
                 Color fillColor) override;
  void LineF(double x1, double y1, double x2, double y2, Color color, double width) override;
  void FillRoundRect(const RectF& r, double radius, Shade shade) override;
  void FillRoundRectGradient(const RectF& r, double radius,
                             const std::vector<std::pair<double, Shade>>& stops) override;
  void RoundFrame(const RectF& r, double radius, Color color, bool dotted) override;
  void Text(const Rect& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
            unsigned flags) override;
  void Text(const RectF& r, std::string_view text, Color color, TextAlign align, VertAlign vertAlign,
            unsigned flags) override;
  void DrawPicture(const Picture& picture, const Rect& target, const Rect& clip) override;

 private:
  // Both references must outlive the painter, as in PaneWidget::paintEvent, where all three are
  // locals of one call.
  QPainter& p_;
  const QWidget& widget_;
};

}  // namespace kit::detail
