#include "platform/gui/Application.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include "platform/core/AppPaths.h"
#include "platform/core/CodePage.h"
#include "platform/gui/Form.h"
#include "platform/gui/QtKit.h"
#include "platform/gui/Widgets_p.h"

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
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  fileName_ = directory_ + fromLocalPath(name).value_or(describeLocalPath(name));
}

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

void XApplication::lAutoScale(bool on) {
  autoScale_ = on;
  if (on) scale_ = Screen().nPpi() / 96.0 * 100.0;
}

void XApplication::nScale(double percent) { scale_ = percent; }

double XApplication::ScaleFactor() const {
  if (!autoScale_) return 1.0;
  return std::floor(scale_ + 1e-9) / 100.0;
}

double XApplication::FontScaleFactor() const {
  if (!autoScale_) return 1.0;
  return std::floor(scale_ * 96.0 / Screen().nPpi() + 1e-9) / 100.0;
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

void XApplication::formShown(Form* form) {
  if (!mainForm_ && !form->oOwner() && !form->lModal()) mainForm_ = form;
}

void XApplication::formClosed(Form* form) {
  if (form != mainForm_) return;
  mainForm_ = nullptr;
  if (running_) QCoreApplication::quit();
}

void XApplication::formDestroyed(Form* form) {
  if (form == mainForm_) mainForm_ = nullptr;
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

std::string kitText(KitText which) {
  detail::ensureQt();
  const bool spanish = QLocale().language() == QLocale::Spanish;
  const char* text = "";
  switch (which) {
    case KitText::Warning: text = spanish ? "¡ATENCIÓN!" : "WARNING!"; break;
    case KitText::Ok: text = spanish ? "&Aceptar" : "&Ok"; break;
    case KitText::Cancel: text = spanish ? "&Cancelar" : "&Cancel"; break;
    case KitText::Yes: text = spanish ? "&Sí" : "&Yes"; break;
    case KitText::No: text = "&No"; break;
    case KitText::Abort: text = spanish ? "&Anular" : "&Abort"; break;
    case KitText::Retry: text = spanish ? "&Reintentar" : "&Retry"; break;
    case KitText::Ignore: text = spanish ? "&Omitir" : "&Ignore"; break;
    case KitText::TryAgain: text = spanish ? "&Volver a intentarlo" : "&Try Again"; break;
    case KitText::Continue: text = spanish ? "&Continuar" : "&Continue"; break;
  }
  return fromUtf8(text);
}

}  // namespace kit
