// demophotos DIR [PROMOS]: draws the demo shop's product photos (a coloured
// card with the product's name) and NoImagen.jpg into DIR, and with PROMOS
// the demo's promotion pictures (shown while the kiosk is idle) there.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <cstdio>

#include "tools/shopgen/ShopTables.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 360;

QColor colourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

bool save(const QImage& image, const QString& path) {
  if (image.save(path, "JPG", 88)) return true;
  std::fprintf(stderr, "demophotos: cannot write %s\n", qPrintable(path));
  return false;
}

QImage productCard(const shopgen::DemoArticle& a) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = colourOf(shopgen::lineColour(a.linea));
  QLinearGradient g(0, 0, kWidth, kHeight);
  g.setColorAt(0, base.lighter(135));
  g.setColorAt(1, base.darker(125));
  p.fillRect(image.rect(), g);

  const QRectF card(36, 36, kWidth - 72, kHeight - 72);
  QPainterPath path;
  path.addRoundedRect(card, 22, 22);
  p.fillPath(path, QColor(255, 255, 255, 235));

  // The initial of the product in a disc, as on a shelf label.
  const QString name = QString::fromUtf8(a.descrip);
  p.setBrush(base);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(kWidth / 2.0, 104), 38, 38);
  QFont initial("DejaVu Sans", 34, QFont::Bold);
  p.setFont(initial);
  p.setPen(Qt::white);
  p.drawText(QRectF(kWidth / 2.0 - 38, 66, 76, 76), Qt::AlignCenter, name.left(1).toUpper());

  QFont title("DejaVu Sans", 20, QFont::Bold);
  p.setFont(title);
  p.setPen(base.darker(160));
  p.drawText(QRectF(56, 150, kWidth - 112, 110), Qt::AlignCenter | Qt::TextWordWrap, name);

  QFont small("DejaVu Sans", 12);
  p.setFont(small);
  p.setPen(QColor(90, 90, 90));
  p.drawText(QRectF(56, 262, kWidth - 112, 40), Qt::AlignCenter,
             QString::fromLatin1(a.unidad) + QStringLiteral("  ·  ") + QString::fromStdString(a.codigo));
  p.end();
  return image;
}

QImage noImage() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(QColor(236, 236, 236));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPen dash(QColor(170, 170, 170), 4, Qt::DashLine);
  p.setPen(dash);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(36, 36, kWidth - 72, kHeight - 72), 22, 22);
  // A simple camera outline.
  p.setPen(QPen(QColor(150, 150, 150), 6));
  p.drawRoundedRect(QRectF(kWidth / 2.0 - 60, 90, 120, 84), 12, 12);
  p.drawEllipse(QPointF(kWidth / 2.0, 132), 24, 24);
  QFont font("DejaVu Sans", 22, QFont::Bold);
  p.setFont(font);
  p.setPen(QColor(130, 130, 130));
  p.drawText(QRectF(36, 200, kWidth - 72, 60), Qt::AlignCenter, QStringLiteral("Sin imagen"));
  p.end();
  return image;
}

// A promotion poster of the kiosk's screen proportions.
QImage promotion(const QString& heading, const QString& text, const QString& foot, QColor base) {
  constexpr int w = 960, h = 560;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, base.lighter(140));
  g.setColorAt(1, base.darker(140));
  p.fillRect(image.rect(), g);
  p.setPen(Qt::white);
  p.setFont(QFont("DejaVu Sans", 54, QFont::Bold));
  p.drawText(QRectF(40, 60, w - 80, 120), Qt::AlignCenter, heading);
  p.setFont(QFont("DejaVu Sans", 30));
  p.drawText(QRectF(60, 200, w - 120, 200), Qt::AlignCenter | Qt::TextWordWrap, text);
  p.setFont(QFont("DejaVu Sans", 18));
  p.drawText(QRectF(40, h - 110, w - 80, 60), Qt::AlignCenter, foot);
  p.end();
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: demophotos DIR [PROMOS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "demophotos: cannot make %s\n", argv[1]);
    return 1;
  }
  bool ok = save(noImage(), dir + "/NoImagen.jpg");
  for (const shopgen::DemoArticle& a : shopgen::demoArticles())
    if (*a.foto) ok = save(productCard(a), dir + "/" + QString::fromLatin1(a.foto)) && ok;
  if (argc == 3) {
    const QString promos = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(promos)) {
      std::fprintf(stderr, "demophotos: cannot make %s\n", argv[2]);
      return 1;
    }
    ok = save(promotion(QStringLiteral("¡Bienvenido!"),
                        QStringLiteral("Acerque el código de barras del producto al lector y conozca su precio"),
                        QStringLiteral("Abarrotes La Esperanza"), QColor(0x1B, 0x99, 0x8B)),
              promos + "/1_bienvenida.jpg") &&
         ok;
    ok = save(promotion(QStringLiteral("Oferta de temporada"),
                        QStringLiteral("Café tostado y molido 400 g\nsegunda pieza a mitad de precio"),
                        QStringLiteral("Válida hasta el 31 de diciembre de 2026"), QColor(0xD9, 0x8E, 0x04)),
              promos + "/2_oferta_hasta_2026-12-31.jpg") &&
         ok;
  }
  return ok ? 0 : 1;
}
