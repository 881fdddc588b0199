// The price checker's and the directories dialog's layouts built with the
// kit, drawn offscreen and looked at pixel by pixel. With QUOREL_SHOTS set to
// a folder the pictures are also saved there as PNG files.
#include <QImage>
#include <QPixmap>

#include <cstdlib>

#include "tests/platform/gui/GuiTestSupport.h"
#include "platform/gui/qt/QtKit.h"
#include "tests/support/TestSupport.h"
#include "qTools/Source/qMessage.h"

namespace {

using guitest::cp;
using SampleForm = guitest::KitTest;

void saveShot(QWidget* w, const char* name) {
  if (const char* dir = std::getenv("QUOREL_SHOTS"))
    w->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Counts the pixels of a colour (within a tolerance) in a rectangle.
int countColour(const QImage& img, const QRect& r, QColor c, int tolerance = 40) {
  int n = 0;
  const QRect in = r.intersected(img.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
              std::abs(p.blue() - c.blue()) <=
          tolerance)
        ++n;
    }
  return n;
}

class TSample : public kit::Form {
 public:
  explicit TSample(std::string photo) : photo_(std::move(photo)) {}

  kit::Timer* oTimer1 = nullptr;
  kit::Label *oLabel6, *oUniMed, *oLabel8, *oExistencias, *oLabel5, *oPrecio, *oDescripcion;
  kit::ImageBox* oImage1 = nullptr;
  kit::Bevel *oGroupBox1, *oBevel1, *oBevel3;
  kit::Banner* oBanner1 = nullptr;

 protected:
  void CreateForm() override {
    SetBounds(302, 126, 740, 530);
    SetClientSize(724, 491);
    cText("Cotizador");
    nClrPane(kit::clWhite);
    nClrPaneEnd(kit::clNavy);
    lAppWindow(true);
    nPosition(kit::Position::ScreenCenter);
    Create();

    oTimer1 = new kit::Timer(this);
    oTimer1->nInterval(15000);
    oTimer1->Create();

    const kit::Font bold{"Arial", 12, kit::FW_BOLD};
    const kit::Font plain{"Arial", 12};
    oLabel6 = label(this, 56, 432, 144, 20, kit::akLeft | kit::akBottom, bold, kit::clYellow,
                    "Unidad de Medida:");
    oUniMed = label(this, 60, 457, 138, 22, kit::akLeft | kit::akBottom, plain, kit::clWhite, "PIEZA",
                    kit::TextAlign::Center);
    oLabel8 = label(this, 84, 376, 86, 20, kit::akLeft | kit::akBottom, bold, kit::clYellow,
                    "Existencia:");
    oExistencias = label(this, 60, 397, 138, 22, kit::akLeft | kit::akBottom, plain, kit::clWhite,
                         "125.00", kit::TextAlign::Right);

    oImage1 = new kit::ImageBox(this);
    oImage1->SetBounds(12, 84, 234, 270);
    oImage1->nAnchors(kit::akLeft | kit::akTop | kit::akBottom);
    oImage1->nClrPane(kit::clWhite);
    oImage1->nClrPaneEnd(kit::clBlue);
    oImage1->nBorderStyle(kit::BevelStyle::Win10);
    oImage1->lAutoFit(true);
    oImage1->cToolTip("Imagen del Producto.");
    oImage1->lTabStop(false);
    oImage1->cFileName(photo_);
    oImage1->Create();

    oGroupBox1 = new kit::Bevel(this);
    oGroupBox1->SetBounds(256, 364, 454, 118);
    oGroupBox1->nAnchors(kit::akRight | kit::akBottom);
    oGroupBox1->lTransparent(true);
    oGroupBox1->nStyle(kit::BevelStyle::None);
    oGroupBox1->Create();
    oLabel5 = label(oGroupBox1, 8, 4, 150, 20, kit::akDefault, bold, kit::clYellow,
                    "PRECIO CON I.V.A.:");
    oPrecio = label(oGroupBox1, 16, 36, 426, 70, kit::akDefault, {"Arial", 48}, kit::clWhite,
                    "$ 1,234.50", kit::TextAlign::Right);

    oBevel1 = new kit::Bevel(this);
    oBevel1->SetBounds(0, 0, 724, 70);
    oBevel1->nAlign(kit::Align::Top);
    oBevel1->lTransparent(true);
    oBevel1->nStyle(kit::BevelStyle::None);
    oBevel1->Create();
    oBevel3 = new kit::Bevel(oBevel1);
    oBevel3->SetBounds(0, 0, 724, 70);
    oBevel3->nAlign(kit::Align::Client);
    oBevel3->nStyle(kit::BevelStyle::None);
    oBevel3->Create();
    oBanner1 = new kit::Banner(oBevel3);
    oBanner1->SetBounds(0, 0, 724, 70);
    oBanner1->nAlign(kit::Align::Client);
    oBanner1->cText("CHECADOR DE PRECIOS");
    oBanner1->oFont({"Times New Roman", 36, kit::FW_BOLD});
    oBanner1->nAlignment(kit::TextAlign::Center);
    oBanner1->lBorder(false);
    oBanner1->OnCreate = kit::bind(this, &TSample::Banner1Create);
    oBanner1->Create();

    oDescripcion = label(this, 256, 84, 454, 270, kit::akLeft | kit::akTop | kit::akRight,
                         {"Arial", 24}, kit::clYellow,
                         cp("ACEITE DE OLIVA EXTRA VIRGEN \"LA ESPAÑOLA\" BOTELLA 500 ML"),
                         kit::TextAlign::Left, false);
  }

  void Banner1Create(kit::Component&) {
    oBanner1->nClrText(kit::clWhite);
    oBanner1->nClrPane(kit::clBlue);
    oBanner1->nClrPaneEnd(kit::clWhite);
  }

 private:
  static kit::Label* label(kit::Control* parent, int l, int t, int w, int h, int anchors,
                           const kit::Font& font, kit::Color colour, const std::string& text,
                           kit::TextAlign align = kit::TextAlign::Left, bool autoSize = true) {
    auto* x = new kit::Label(parent);
    x->nAlignment(align);
    x->lAutoSize(autoSize);
    x->lMultiLine(!autoSize);
    x->SetBounds(l, t, w, h);
    x->nAnchors(anchors);
    x->oFont(font);
    x->nClrText(colour);
    x->nClrPane(kit::clGreen);  // carried, not painted while transparent
    x->cText(text);
    x->Create();
    return x;
  }
  std::string photo_;
};

TEST_F(SampleForm, ThePriceCheckerLayoutDrawsAsDesigned) {
  testing_support::ScratchDir dir("shot");
  QImage photo(300, 400, QImage::Format_RGB32);
  photo.fill(QColor(230, 120, 20));
  ASSERT_TRUE(photo.save(QString::fromStdString(dir.file("foto.png"))));

  TSample form(dir.file("foto.png"));
  form.Show();
  saveShot(kit::widgetOf(&form), "cotizador");
  const QImage img = kit::widgetOf(&form)->grab().toImage();
  ASSERT_EQ(img.size(), QSize(724, 491));

  // The window's gradient from white at the top to navy at the bottom, seen
  // between the photo and the description: half-way it is half of each.
  EXPECT_EQ(countColour(img, QRect(249, 244, 3, 3), QColor(128, 128, 192), 9), 9);
  EXPECT_EQ(countColour(img, QRect(249, 486, 3, 3), QColor(3, 3, 129), 9), 9);
  // The banner: blue at its left, white at its right, white text.
  EXPECT_EQ(countColour(img, QRect(2, 30, 3, 3), QColor(0, 0, 255), 10), 9);
  EXPECT_EQ(countColour(img, QRect(719, 30, 3, 3), QColor(255, 255, 255), 10), 9);
  // The photo, fitted into the box.
  EXPECT_GT(countColour(img, QRect(20, 100, 220, 240), QColor(230, 120, 20), 10), 20000);
  // Yellow headings, white figures, yellow description.
  EXPECT_GT(countColour(img, kit::widgetOf(form.oLabel6)->geometry(), QColor(255, 255, 0)), 30);
  const QRect price = kit::widgetOf(form.oPrecio)->geometry().translated(kit::widgetOf(form.oGroupBox1)->pos());
  EXPECT_GT(countColour(img, price, QColor(255, 255, 255)), 500);
  EXPECT_GT(countColour(img, kit::widgetOf(form.oDescripcion)->geometry(), QColor(255, 255, 0)), 200);
  // The price is right-aligned at the designed right edge.
  EXPECT_EQ(price.right(), 256 + 16 + 426 - 1);

  // Shown maximised the bottom group follows the window's corner.
  kit::widgetOf(&form)->showMaximized();
  ASSERT_TRUE(guitest::waitFor([&] { return kit::widgetOf(&form)->width() > 724; }));
  const QSize size = kit::widgetOf(&form)->size();
  EXPECT_EQ(form.oGroupBox1->ActualBounds().nLeft, 256 + size.width() - 724);
  EXPECT_EQ(form.oGroupBox1->ActualBounds().nTop, 364 + size.height() - 491);
  EXPECT_EQ(form.oBanner1->ActualBounds().nWidth, size.width());
  saveShot(kit::widgetOf(&form), "cotizador-max");
}

class TDirs : public kit::Form {
 protected:
  void CreateForm() override {
    SetBounds(310, 154, 717, 399);
    SetClientSize(701, 360);
    cText("Directorios");
    nBorderStyle(kit::BorderStyle::Single);
    nPosition(kit::Position::ScreenCenter);
    Create();
    auto* g1 = new kit::GroupBox(this);
    g1->SetBounds(4, 4, 693, 285);
    g1->nAnchors(kit::akAll);
    g1->cText("Directorios:");
    g1->nTitleAlign(kit::TextAlign::Right);
    g1->oFont({"MS Sans Serif", 14});
    g1->nFrameSize(30);
    g1->SetRound(5, 5);
    g1->lFrameOutlined(true);
    g1->lFrameFilled(true);
    g1->nClrFramePen(kit::clNavy);
    g1->Create();
    auto* g2 = new kit::GroupBox(g1);
    g2->SetBounds(16, 8, 657, 146);
    g2->nAnchors(kit::akLeft | kit::akTop | kit::akRight);
    g2->cText("Datos:");
    g2->oFont({"MS Sans Serif", 10});
    g2->lFrameFilled(true);
    g2->nClrFrameFill(kit::clWhite);
    g2->nClrFramePen(kit::clNavy);
    g2->Create();
    auto* e1 = new kit::Edit(g2);
    e1->SetBounds(8, 44, 637, 28);
    e1->nAnchors(kit::akLeft | kit::akTop | kit::akRight);
    e1->Cargo("DIR_Datos");
    e1->lButton(true);
    e1->Value("C:\\Tienda\\Datos\\");
    e1->Create();
    for (int top : {160, 192, 224}) {
      auto* hidden = new kit::Edit(g1);
      hidden->SetBounds(28, top, 637, 28);
      hidden->lVisible(false);
      hidden->Create();
    }
    auto* panel = new kit::Panel(this);
    panel->SetBounds(0, 295, 701, 65);
    panel->nAlign(kit::Align::Bottom);
    panel->Create();
    auto* save = new kit::GlassButton(panel);
    save->SetBounds(328, 7, 170, 50);
    save->nAnchors(kit::akTop | kit::akRight);
    save->cText("&Grabar");
    save->oFont({"MS Sans Serif", 18});
    save->nModalResult(kit::mrOk);
    save->nClrFace(kit::clGreen);
    save->nClrGlow(kit::clLime);
    save->nClrOuterBorder(kit::clGreen);
    save->nClrInnerBorder(kit::clGreen);
    save->Create();
    auto* cancel = new kit::GlassButton(panel);
    cancel->SetBounds(504, 7, 170, 50);
    cancel->nAnchors(kit::akTop | kit::akRight);
    cancel->cText("&Cancelar");
    cancel->oFont({"MS Sans Serif", 18});
    cancel->nModalResult(kit::mrCancel);
    cancel->nClrFace(kit::clRed);
    cancel->nClrGlow(kit::clMaroon);
    cancel->nClrOuterBorder(kit::clRed);
    cancel->nClrInnerBorder(kit::clRed);
    cancel->Create();
  }
};

TEST_F(SampleForm, TheDirectoriesDialogAndAStopMessageDraw) {
  TDirs dirs;
  int result = -1;
  kit::ModalWatch watch([&](kit::ModalDialog& d) {
    if (d.form() != &dirs) return;
    saveShot(kit::toQWidget(d.window()), "directorios");
    const QImage img = kit::toQWidget(d.window())->grab().toImage();
    EXPECT_GT(countColour(img, QRect(328, 302, 170, 50), QColor(0, 128, 0), 60), 3000);
    EXPECT_GT(countColour(img, QRect(504, 302, 170, 50), QColor(255, 0, 0), 60), 3000);
    // Inside the data group box, white.
    EXPECT_GT(countColour(img, QRect(40, 140, 300, 10), QColor(255, 255, 255), 5), 2500);
    d.clickButton("Grabar");
  });
  result = dirs.ShowModal();
  EXPECT_EQ(result, kit::mrOk);

  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
  kit::ModalWatch stop([&](kit::ModalDialog& d) {
    saveShot(kit::toQWidget(d.window()), "mensaje-stop");
    const QImage img = kit::toQWidget(d.window())->grab().toImage();
    EXPECT_GT(countColour(img, QRect(0, 0, img.width(), 20), QColor(128, 0, 0), 30), 1000);
    EXPECT_GT(countColour(img, QRect(0, 80, img.width(), 20), QColor(255, 0, 0), 60), 1000);
    d.pressKey(kit::VK_RETURN);
  });
  EXPECT_EQ(qtools::QMSGSTOP(cp("El Código ingresado no existe.")), 1);
}

}  // namespace
