// Forms on Qt: top-level widgets, their window flags, placing and showing,
// the modal loop, and the key path.
#include "platform/gui/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QScreen>

#include <algorithm>

#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Modal.h"
#include "platform/gui/qt/QtKit.h"
#include "platform/gui/qt/Widgets_qt_p.h"

namespace kit {

// The loop of ShowModal(), which Close() and hiding end.
struct detail::ModalLoop {
  QEventLoop loop;
};

namespace detail {

void FormWidget::keyPressEvent(QKeyEvent* e) {
  auto* form = dynamic_cast<Form*>(control);
  if (!form) {
    QWidget::keyPressEvent(e);
    return;
  }
  const KeyStroke stroke = translateKey(*e);
  bool handled;
  {
    CurrentKeyScope scope(stroke);
    handled = form->kitKeyDown(stroke.vk, stroke.flags, e->modifiers().testFlag(Qt::AltModifier));
  }
  if (handled)
    e->accept();
  else
    e->ignore();
}

void FormWidget::closeEvent(QCloseEvent* e) {
  e->accept();
  if (auto* form = dynamic_cast<Form*>(control)) form->kitCloseEvent();
}

void FormWidget::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // A modal form hidden by code (not closed) ends its modal run all the same.
  if (auto* form = dynamic_cast<Form*>(control); form && !e->spontaneous()) form->kitHidden();
}

namespace {

// Alt with an access key presses its button whichever control has the focus:
// an edit would otherwise take Alt+G as a "g". Seen before any widget, for
// every form of the kit; keys of no button go on as usual.
class AccessKeyFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!mods.testFlag(Qt::AltModifier) || mods.testFlag(Qt::ControlModifier)) return false;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    auto* form = dynamic_cast<Form*>(controlOf(widget->window()));
    // The form's own key path (OnKeyDown first) serves keys sent to it.
    if (!form || widget == widgetOf(form)) return false;
    if (!form->kitAccessKey(translateKey(*key).vk)) return false;
    key->accept();
    return true;
  }
};

}  // namespace

void installAccessKeyFilter() {
  static AccessKeyFilter* filter = nullptr;
  if (filter || !qApp) return;
  filter = new AccessKeyFilter;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace detail


bool Form::lShowing() const { return widgetOf(this) && widgetOf(this)->isVisible(); }

void Form::textApplied() { widgetOf(this)->setWindowTitle(toQString(text_)); }

void Form::applyWindowFlags() {
  QWidget* w = widgetOf(this);
  Qt::WindowFlags flags;
  switch (borderStyle_) {
    case BorderStyle::None: flags = Qt::Window | Qt::FramelessWindowHint; break;
    case BorderStyle::Single:
      flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
      break;
    case BorderStyle::Sizeable: flags = Qt::Window; break;
    case BorderStyle::Dialog:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      break;
    case BorderStyle::ToolWindow: flags = Qt::Tool; break;
  }
  // An owned window stays over its owner and shares its task-bar button; an
  // application window has a button of its own.
  QWidget* ownerWindow = nullptr;
  if (Form* owner = oOwner() ? oOwner()->oForm() : nullptr; owner && !appWindow_)
    ownerWindow = widgetOf(owner);
  if (w->parentWidget() != ownerWindow || w->windowFlags() != flags) {
    const bool visible = w->isVisible();
    w->setParent(ownerWindow, flags);
    if (visible) w->show();
  }

  const auto [fw, fh] = frameSize(borderStyle_);
  const Rect& d = s_->design;
  const int cw = clientWidth_ >= 0 ? clientWidth_ : std::max(0, d.nWidth - fw);
  const int ch = clientHeight_ >= 0 ? clientHeight_ : std::max(0, d.nHeight - fh);
  const int width = scaled(cw), height = scaled(ch);
  if (borderStyle_ == BorderStyle::Single || borderStyle_ == BorderStyle::Dialog) {
    w->setFixedSize(width, height);
  } else {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->resize(width, height);
  }
  w->move(scaled(d.nLeft), scaled(d.nTop));
}


void Form::placeWindow() {
  QWidget* w = widgetOf(this);
  QRect area;
  if (position_ == Position::OwnerCenter && w->parentWidget())
    area = w->parentWidget()->window()->frameGeometry();
  else if (QScreen* s = QGuiApplication::primaryScreen())
    area = s->availableGeometry();
  if (position_ != Position::Designed && area.isValid()) {
    const auto [fw, fh] = frameSize(borderStyle_);
    const int outerW = w->width() + scaled(fw), outerH = w->height() + scaled(fh);
    w->move(area.x() + (area.width() - outerW) / 2, area.y() + (area.height() - outerH) / 2);
  }
}

namespace {

void raiseAndActivate(QWidget* w) {
  // The offscreen platform stacks nothing and says so at every raise.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  w->activateWindow();
}

}  // namespace

// Without a window manager (a kiosk started from xinit) nobody acts on the
// maximised state, so the window is given the work area itself first; a
// window manager then maximises it as usual.
void Form::showMaximizedOnWorkArea() {
  QWidget* w = widgetOf(this);
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    w->setMinimumSize(0, 0);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->setGeometry(screen->availableGeometry());
  }
  w->showMaximized();
}

void Form::Show() {
  New();
  Create();
  QWidget* w = widgetOf(this);
  placeWindow();
  Application().formShown(this);
  switch (showMode_) {
    case ShowMode::Maximized: showMaximizedOnWorkArea(); break;
    case ShowMode::Minimized: w->showMinimized(); break;
    case ShowMode::Normal: w->show(); break;
  }
  raiseAndActivate(w);
  w->repaint();
  if (OnShow) OnShow(*this);
}

int Form::ShowModal() {
  New();
  Create();
  QWidget* w = widgetOf(this);
  modalResult_ = mrNone;
  w->setWindowModality(Qt::ApplicationModal);
  placeWindow();
  detail::ModalLoop loop;
  modalLoop_ = &loop;
  switch (showMode_) {
    case ShowMode::Maximized: showMaximizedOnWorkArea(); break;
    default: w->show(); break;
  }
  raiseAndActivate(w);
  if (OnShow) OnShow(*this);
  if (modalLoop_ && w->isVisible()) {
    ModalWatch::reportWhenRunning(ModalDialog::Kind::Form, toHandle(w), this);
    loop.loop.exec(QEventLoop::DialogExec);
  }
  modalLoop_ = nullptr;
  if (w->isVisible()) w->hide();
  w->setWindowModality(Qt::NonModal);
  return modalResult_;
}

void Form::Close() {
  QWidget* w = widgetOf(this);
  if (w && w->isVisible())
    w->close();
  else
    kitCloseEvent();
}

void Form::endModalLoop() {
  if (!modalLoop_) return;
  modalLoop_->loop.quit();
  modalLoop_ = nullptr;
}

}  // namespace kit
