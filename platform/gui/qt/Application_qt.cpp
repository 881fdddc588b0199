#include "platform/gui/Application.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include "platform/core/AppPaths.h"
#include "platform/core/CodePage.h"
#include "platform/gui/Form.h"
#include "platform/gui/qt/QtKit.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/qt/Widgets_qt_p.h"

namespace kit {

void startApplication(int& argc, char** argv) {
  if (QCoreApplication::instance()) return;
  auto* app = new QApplication(argc, argv);  // lives as long as the process
  app->setQuitOnLastWindowClosed(false);
}

namespace detail {

void ensureQt() {
  // QApplication keeps argc and argv: they outlive it.
  static int argc = 1;
  static char name[] = "quorel";
  static char* argv[] = {name, nullptr};
  startApplication(argc, argv);
}

}  // namespace detail

XApplication::XApplication() {
  detail::ensureQt();
  directory_ = executableDir();
  fileName_ = executableFile();
}

namespace detail {

bool userLanguageIsSpanish() {
  ensureQt();
  return QLocale().language() == QLocale::Spanish;
}

}  // namespace detail

XApplication& Application() {
  static XApplication app;
  return app;
}

XScreen& Screen() {
  static XScreen screen;
  detail::ensureQt();
  return screen;
}

void XApplication::cTitle(std::string title) {
  title_ = std::move(title);
  QGuiApplication::setApplicationDisplayName(toQString(title_));
}

void XApplication::oIcon(std::string resourceName) {
  icon_ = std::move(resourceName);
  const QString name = toQString(icon_);
  const QString dir = toLocalPath(directory_);
  for (const QString& candidate :
       {":/" + name, ":/" + name + ".ico", ":/" + name + ".png", dir + name + ".ico",
        dir + name + ".png", name}) {
    if (QFileInfo::exists(candidate)) {
      QIcon icon(candidate);
      if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
        return;
      }
    }
  }
}

void XApplication::Run() {
  if (terminated_ || !mainForm_ || !mainForm_->lShowing()) {
    terminated_ = false;
    return;
  }
  running_ = true;
  QApplication::exec();
  running_ = false;
  terminated_ = false;
}

void XApplication::Terminate() {
  terminated_ = true;
  if (running_) QCoreApplication::quit();
}

void XApplication::ProcessMessages() { QCoreApplication::processEvents(); }

Form* XApplication::ActiveForm() const {
  if (QWidget* w = QApplication::activeWindow())
    if (auto* f = dynamic_cast<Form*>(controlOf(w))) return f;
  if (QWidget* w = QApplication::activeModalWidget())
    if (auto* f = dynamic_cast<Form*>(controlOf(w))) return f;
  return mainForm_;
}

void XApplication::lBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy)
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    QApplication::restoreOverrideCursor();
}

void XApplication::formClosed(Form* form) {
  if (form != mainForm_) return;
  mainForm_ = nullptr;
  if (running_) QCoreApplication::quit();
}

int XScreen::nWidth() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int XScreen::nHeight() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

double XScreen::nPpi() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  const double ppi = s ? s->logicalDotsPerInchY() : 96.0;
  return ppi > 0 ? ppi : 96.0;
}

Rect XScreen::WorkArea() const {
  const QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return {};
  const QRect r = s->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace kit
