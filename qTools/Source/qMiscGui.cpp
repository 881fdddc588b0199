#include "qMiscGui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextEdit>

#include <vector>

#include "CodePage.h"
#include "Error.h"
#include "Gui.h"
#include "QtKit.h"

namespace qtools {

void HARDCOPY(kit::Form* oForm) {
  KIT_ROUTINE("HARDCOPY");
  kit::Application().lBusy(true);
  QScreen* screen = QGuiApplication::primaryScreen();
  QPixmap shot;
  if (oForm && oForm->Widget() && oForm->lShowing()) {
    QWidget* w = oForm->Widget();
    const QPoint client = w->mapToGlobal(QPoint(0, 0));
    const auto [fw, fh] = kit::Form::frameSize(oForm->nBorderStyle());
    const int width = w->width() + static_cast<int>(fw * oForm->ScaleFactor());
    const int height = w->height() + static_cast<int>(fh * oForm->ScaleFactor());
    if (screen) shot = screen->grabWindow(0, client.x() - 10, client.y() - 25, width, height);
    if (shot.isNull()) shot = w->grab();
  } else if (screen) {
    shot = screen->grabWindow(0);
  }

  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(kit::toQString(kit::fromUtf8("Impresión de pantalla")));
  printer.setPageOrientation(QPageLayout::Landscape);
  kit::Form* active = kit::Application().ActiveForm();
  QPrintPreviewDialog preview(&printer, active && active->lShowing() ? active->Widget() : nullptr);
  preview.setWindowState(Qt::WindowMaximized);
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&shot](QPrinter* p) {
                     QPainter painter(p);
                     const QRect page = p->pageLayout().paintRectPixels(p->resolution());
                     painter.drawPixmap(QRect(QPoint(100, 100), QPoint(page.width() - 1, page.height() - 1)),
                                        shot);
                   });
  kit::Application().lBusy(false);
  kit::ModalWatch::reportWhenRunning(kit::ModalDialog::Kind::PrintPreview, &preview, nullptr);
  preview.exec();
}

namespace {

void collectCodes(const kit::Value& v, std::vector<int>& codes, bool nested) {
  if (v.isText()) {
    for (char c : v.asText()) codes.push_back(static_cast<unsigned char>(c));
  } else if (v.isNumber()) {
    codes.push_back(static_cast<int>(v.asNumber()));
  } else if (v.isArray() && !nested) {
    for (const kit::Value& item : v.asArray().items()) collectCodes(item, codes, true);
  }
}

}  // namespace

void __KEYBOARD(const kit::Value& xValue) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  const bool edit = qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                    qobject_cast<QPlainTextEdit*>(focus);
  if (!edit) return;
  std::vector<int> codes;
  collectCodes(xValue, codes, false);
  for (int code : codes) {
    QString text;
    if (code >= 0 && code < 256)
      text = kit::toQString(std::string(1, static_cast<char>(code)));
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
        if (!text.isEmpty() && text.at(0).isPrint()) key = text.at(0).toUpper().unicode();
        break;
    }
    QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
  }
}

}  // namespace qtools
