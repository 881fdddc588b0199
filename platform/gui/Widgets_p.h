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

namespace kit {

// What the kit's own controls paint on: Qt's painter of the widget.
class Painter {
 public:
  explicit Painter(QPainter& painter) : qt(painter) {}
  QPainter& qt;
};

}  // namespace kit

namespace kit::detail {

// What a control keeps besides its widget.
struct ControlState {
  QPointer<QWidget> widget;
  Rect design;
  bool boundsSet = false;
  int anchors = akDefault;
  Align align = Align::None;
  std::optional<Font> font;
  Color clrText = CLR_NONE;  // the widget's own
  Color clrPane = clBtnFace;
  Color clrPaneEnd = CLR_NONE;
  Gradient gradient = Gradient::Vertical;
  bool transparent = false;
  bool visible = true;
  bool enabled = true;
  bool tabStop = true;
  std::string toolTip;
  std::vector<Control*> children;
  // Where the control was put by code, and the parent's client size then:
  // anchors keep the distances of that placement.
  QRect base;
  QSize parentBase;
  bool haveBase = false;
  bool inRelayout = false;
};


// Every kit widget knows its control.
class ControlLink {
 public:
  virtual ~ControlLink() = default;
  Control* control = nullptr;
};

void ensureQt();

// Starts Qt before the widget's Qt base is built (bases go in order).
struct QtStarter {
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
    if (control) control->kitResized();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Base::mouseReleaseEvent(e);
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
  QPixmap picture;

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
  GlassButtonWidget() { reportsClicks = false; }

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
    setAutoDefault(false);
  }
};

class CheckBoxWidget : public KitWidget<QCheckBox> {
 public:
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

// Paints the pane of a control: its colour or gradient unless transparent.
void paintPane(QPainter& p, const QRect& r, Control& c);
// Draws the border lines of a bevel style.
void paintBevel(QPainter& p, const QRect& r, BevelStyle style);

}  // namespace kit::detail
