/*
 * Prints a picture of a form, or of the whole primary screen, through a maximized landscape print
 * preview. It also feeds character codes to the focused text editor as synthetic key presses. The
 * preview is reported to ModalWatch before exec(), so the deferred report fires once the preview's
 * loop runs.
 */
#include "platform/gui/PrintAndTyping.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextEdit>

#include "platform/core/CodePage.h"
#include "platform/gui/Gui.h"
#include "platform/gui/qt/QtKit.h"

namespace kit {

void printFormPicture(Form* oForm) {
  // The busy state covers only the capture and setup, and is cleared before the preview's loop
  // starts.
  Application().lBusy(true);
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot;
  if (oForm && widgetOf(oForm) && oForm->lShowing()) {
    QWidget* w = widgetOf(oForm);
    const QPoint client = w->mapToGlobal(QPoint(0, 0));
    const auto [fw, fh] = Form::frameSize(oForm->nBorderStyle());
    const int width = w->width() + static_cast<int>(fw * oForm->ScaleFactor());
    const int height = w->height() + static_cast<int>(fh * oForm->ScaleFactor());
    // The region starts 10 pixels left of and 25 above the client origin. The form's frame size,
    // scaled by the form's factor, is added to the client size.
    if (screen) shot = screen->grabWindow(0, client.x() - 10, client.y() - 25, width, height);
    // When the screen grab fails or there is no screen, the widget renders itself instead.
    if (shot.isNull()) shot = w->grab();
  } else if (screen) {
    shot = screen->grabWindow(0);
  }

  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(toQString(fromUtf8("Impresión de pantalla")));
  printer.setPageOrientation(QPageLayout::Landscape);
  Form* active = Application().ActiveForm();
  // The preview is parented to the active form only while that form is showing.
  QPrintPreviewDialog preview(&printer, active && active->lShowing() ? widgetOf(active) : nullptr);
  preview.setWindowState(Qt::WindowMaximized);
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&shot](QPrinter* p) {
                     QPainter painter(p);
                     const QRect page = p->pageLayout().paintRectPixels(p->resolution());
                     // The shot is stretched to fill from (100, 100) to the bottom right of the
                     // printable page.
                     painter.drawPixmap(QRect(QPoint(100, 100), QPoint(page.width() - 1, page.height() - 1)),
                                        shot);
                   });
  Application().lBusy(false);
  ModalWatch::reportWhenRunning(ModalDialog::Kind::PrintPreview, toHandle(&preview), nullptr);
  preview.exec();
}

bool typeIntoFocusedEdit(const std::vector<int>& codes) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  const bool edit = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                    qobject_cast<QPlainTextEdit*>(focus);
  if (!edit) return false;
  for (int code : codes) {
    QString text;
    // Codes 0–255 are read as Windows-1252 bytes and codes up to 0xFFFF as one UTF-16 unit.
    // Negative codes and codes of 0x10000 or more are skipped.
    if (code >= 0 && code < 256)
      text = toQString(std::string(1, static_cast<char>(code)));
    else if (code > 0 && code < 0x10000)
      text = QChar(static_cast<char16_t>(code));
    else
      continue;
    int key = Qt::Key_unknown;
    switch (code) {
      case 8: key = Qt::Key_Backspace; break;
      case 9: key = Qt::Key_Tab; break;
      case 13: key = Qt::Key_Return; break;
      case 27: key = Qt::Key_Escape; break;
      default:
        // A printable character uses its upper-case code as the key, so 'a' becomes 0x41, which is
        // Qt::Key_A. Anything else stays Key_unknown.
        if (!text.isEmpty() && text.at(0).isPrint()) key = text.at(0).toUpper().unicode();
        break;
    }
    // Events are queued, not sent, so they reach the editor later from the event loop. The
    // function returns true once queued, even if every code was skipped.
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  }
  return true;
}

}  // namespace kit
