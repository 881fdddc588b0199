// Start-up: MAIN's settings and scale, the window's design, and the order of
// the work done while the window is created and shown (settings, the
// directories dialog, the first start, the tables, the session slot).
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QProcess>
#include <QToolButton>

#include "tests/Quorel/app/AppTestSupport.h"
#include "platform/core/Ini.h"
#include "platform/core/NumberText.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;
namespace fs = std::filesystem;

// What another process gets when it opens the user now ("status N open B").
std::string tryFromAnotherProcess(const std::string& users, const std::string& name) {
  // SESSION_HOLDER is given the users folder, "try" and the user's name. Its trimmed standard
  // output is returned, or "timeout" when it has not ended within 20 seconds.
  QProcess p;
  p.start(SESSION_HOLDER, {QString::fromStdString(users), "try", QString::fromStdString(name)});
  if (!p.waitForFinished(20000)) return "timeout";
  return p.readAllStandardOutput().trimmed().toStdString();
}

// The demo files are copied one by one. fs::copy_file with default options fails when a target
// file already exists, so the destination should be new.
void copyDemoTables(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(apptest::demoDatos())) fs::copy_file(e.path(), to / e.path().filename());
}

// ---------------------------------------------------------------- MAIN

TEST(MainSetup, FixedSettingsTitleIconAndTheScaleOfTheScreen) {
  // The fixed application data set up for the kiosk, read back from kit::AppData.
  KioskSetup setup;
  const kit::XAppData& app = kit::AppData();
  EXPECT_EQ(app.get("RDD").asText(), "DBFCDX");
  EXPECT_EQ(app.get("cFileIni").asText(), "Quorel.Ini");
  EXPECT_EQ(app.get("cFHelp").asText(), std::string("ayuda") + kit::kPathSeparator + "Bodegrix.Hlp");
  EXPECT_EQ(app.get("cDriver").asText(), "DBFCDX");
  EXPECT_TRUE(app.get("oDataSource").isNil());
  EXPECT_TRUE(app.get("USERS_Version3").asLogical());
  EXPECT_EQ(kit::Application().cTitle(), "Quorel");
  EXPECT_EQ(kit::Application().oIcon(), "AplicacionIco");
  EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the icon resource is built in";

  struct Case {
    int w, h;
    double scale;  // percent, with its fraction
    double factor;  // what forms are scaled by
  };
  // Every case fits scale = the smaller of w / 740 and h / 530, as a percent. For 1366 x 768 the
  // height ratio 768 / 530 gives 144.9057. The factor is the scale cut to two decimals, not
  // rounded: 1.449 gives 1.44 and 2.0377 gives 2.03. 740 x 530 is the design size, so it gives
  // exactly 100.
  for (const Case c : {Case{640, 480, 86.4865, 0.86}, Case{800, 600, 108.1081, 1.08},
                       Case{1024, 768, 138.3784, 1.38}, Case{1366, 768, 144.9057, 1.44},
                       Case{1920, 1080, 203.7736, 2.03}, Case{740, 530, 100, 1.0}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Each call replaces the previous scale, so the cases run one after another in a single
    // process.
    quorel::SetupApplication(c.w, c.h);
    EXPECT_TRUE(kit::Application().lAutoScale());
    EXPECT_NEAR(kit::Application().nScale(), c.scale, 0.0001);
    EXPECT_DOUBLE_EQ(kit::Application().ScaleFactor(), c.factor);
  }
}

TEST(MainSetup, TheWindowIsBuiltAtTheScaleOfTheScreen) {
  KioskSetup setup;
  setup.writeDemoIni();
  // Screen width 1024 / 740 gives 138.38 %, so the factor is 1.38.
  quorel::SetupApplication(1024, 768);  // 138 %
  quorel::TUnitCotizador kiosk;
  kiosk.New();
  const kit::Rect label = kiosk.oLabel6->ActualBounds();
  // Scaled positions round to the nearest pixel. 56 x 1.38 = 77.28 gives 77.
  EXPECT_EQ(label.nLeft, 77);   // 56 x 1.38
  EXPECT_EQ(label.nTop, 596);   // 432 x 1.38
  // 256, 84, 454, 270 times 1.38 give 353.28, 115.92, 626.52 and 372.6, which round to 353, 116,
  // 627 and 373.
  EXPECT_EQ(kiosk.oDescripcion->ActualBounds(), (kit::Rect{353, 116, 627, 373}));
  EXPECT_EQ(kit::widgetOf(&kiosk)->width(), 999);  // client 724 x 1.38
  const double points = kit::widgetOf(kiosk.oPrecio)->font().pointSizeF();
  // The price font's design size of 48 points is scaled by FontScaleFactor, checked to 0.01.
  EXPECT_NEAR(points, 48 * kit::Application().FontScaleFactor(), 0.01);
  quorel::SetupApplication(quorel::TUnitCotizador::kDesignWidth, quorel::TUnitCotizador::kDesignHeight);
}

// The scale MAIN takes from the screen the platform reports: the test
// program runs itself on offscreen screens of other sizes.
TEST(MainSetup, ScaleFollowsTheScreenThePlatformReports) {
  testing_support::ScratchDir dir("screens");
  struct Case {
    int w, h;
    const char* expected;
  };
  for (const Case c : {Case{640, 480, "640 480 86.4865 0.86"}, Case{1366, 768, "1366 768 144.9057 1.44"},
                       Case{1920, 1080, "1920 1080 203.7736 2.03"}}) {
    // One offscreen screen description per size, written as the JSON the offscreen platform reads
    // through its configfile option.
    const std::string config = dir.file("screen" + std::to_string(c.w) + ".json");
    testing_support::writeFile(config, "{\"screens\": [{\"name\": \"kiosk\", \"x\": 0, \"y\": 0, \"width\": " +
                                   std::to_string(c.w) + ", \"height\": " + std::to_string(c.h) +
                                   ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", QString::fromStdString("offscreen:configfile=" + config));
    child.setProcessEnvironment(env);
    // The test binary runs itself, filtered to the child test. The disabled-tests flag is needed
    // because gtest skips DISABLED_ tests otherwise.
    child.start(QString::fromStdString(kit::Application().cFileName()),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=MainSetupChild.DISABLED_ReportScale"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const std::string out = child.readAllStandardOutput().toStdString();
    const auto at = out.find("scale: ");
    ASSERT_NE(at, std::string::npos) << out;
    // 7 is the length of "scale: ". The rest of that line must match the child's printout: width,
    // height, scale with four decimals and factor with two.
    EXPECT_EQ(out.substr(at + 7, out.find('\n', at) - at - 7), c.expected);
  }
}

// Run by the test above in a process of its own.
TEST(MainSetupChild, DISABLED_ReportScale) {
  KioskSetup setup;
  // The child has no size of its own: it passes on the screen size the offscreen platform reports.
  quorel::SetupApplication(kit::Screen().nWidth(), kit::Screen().nHeight());
  std::printf("scale: %d %d %s %s\n", kit::Screen().nWidth(), kit::Screen().nHeight(),
              kit::fixedText(kit::Application().nScale(), 4).c_str(),
              kit::fixedText(kit::Application().ScaleFactor(), 2).c_str());
}

// ---------------------------------------------------------------- design

TEST(WindowDesign, ComponentsHaveTheirPlacesFontsColoursAndTexts) {
  KioskSetup setup;
  setup.writeDemoIni();
  quorel::TUnitCotizador kiosk;
  kiosk.New();
  EXPECT_EQ(kiosk.cText(), "Cotizador");
  // The design bounds are 740 x 530. The client widget is 724 x 491, the same 16 and 39 difference
  // the directories dialog shows.
  EXPECT_EQ(kiosk.Bounds(), (kit::Rect{302, 126, 740, 530}));
  EXPECT_EQ(kiosk.nShowMode(), kit::ShowMode::Maximized);
  EXPECT_EQ(kiosk.nPosition(), kit::Position::ScreenCenter);
  EXPECT_EQ(kiosk.nBorderStyle(), kit::BorderStyle::Sizeable);
  EXPECT_TRUE(kiosk.lAppWindow());
  EXPECT_EQ(kiosk.nClrPane(), kit::clWhite);
  EXPECT_EQ(kiosk.nClrPaneEnd(), kit::clNavy);
  EXPECT_EQ(kiosk.nGradient(), kit::Gradient::Vertical);
  EXPECT_EQ(kit::widgetOf(&kiosk)->width(), 724);
  EXPECT_EQ(kit::widgetOf(&kiosk)->height(), 491);

  struct Case {
    kit::Control* c;
    kit::Control* parent;
    kit::Rect bounds;  // design; width and height only where the size is fixed
    bool fixedSize;
    int anchors;
    const kit::Font* font;
    kit::Color text;
    std::string caption;
  };
  // Fonts named apart: a Font (a string inside) built in the case table
  // trips g++ 12's -Wmaybe-uninitialized in optimised builds.
  const kit::Font none{}, a12{"Arial", 12, kit::FW_NORMAL}, a12b{"Arial", 12, kit::FW_BOLD},
      a24{"Arial", 24, kit::FW_NORMAL}, a48{"Arial", 48, kit::FW_NORMAL}, times36b{"Times New Roman", 36, kit::FW_BOLD},
      a16b{"Arial", 16, kit::FW_BOLD};
  const std::vector<Case> cases{
      {kiosk.oLabel6, &kiosk, {56, 432, 144, 20}, false, kit::akLeft | kit::akBottom, &a12b, kit::clYellow, "Unidad de Medida:"},
      {kiosk.oUniMed, &kiosk, {60, 457, 138, 22}, false, kit::akLeft | kit::akBottom, &a12, kit::clWhite, ""},
      {kiosk.oLabel8, &kiosk, {84, 376, 86, 20}, false, kit::akLeft | kit::akBottom, &a12b, kit::clYellow, "Existencia:"},
      {kiosk.oExistencias, &kiosk, {60, 397, 138, 22}, false, kit::akLeft | kit::akBottom, &a12, kit::clWhite, ""},
      {kiosk.oImage1, &kiosk, {12, 84, 234, 270}, true, kit::akLeft | kit::akTop | kit::akBottom, &none, 0, ""},
      {kiosk.oGroupBox1, &kiosk, {256, 364, 454, 118}, true, kit::akRight | kit::akBottom, &none, 0, ""},
      {kiosk.oLabel5, kiosk.oGroupBox1, {8, 4, 150, 20}, false, kit::akDefault, &a12b, kit::clYellow, "PRECIO CON I.V.A.:"},
      {kiosk.oPrecio, kiosk.oGroupBox1, {16, 36, 426, 70}, false, kit::akDefault, &a48, kit::clWhite, ""},
      // A scale label's weight beside the price heading, hidden for other codes.
      {kiosk.oMedida, kiosk.oGroupBox1, {170, 2, 272, 30}, false, kit::akDefault, &a16b, kit::clWhite, ""},
      {kiosk.oBevel1, &kiosk, {0, 0, 724, 70}, true, kit::akDefault, &none, 0, ""},
      {kiosk.oBevel3, kiosk.oBevel1, {0, 0, 724, 70}, true, kit::akDefault, &none, 0, ""},
      {kiosk.oBanner1, kiosk.oBevel3, {0, 0, 724, 70}, true, kit::akDefault, &times36b, kit::clWhite, "CHECADOR DE PRECIOS"},
      {kiosk.oDescripcion, &kiosk, {256, 84, 454, 270}, true, kit::akLeft | kit::akTop | kit::akRight, &a24, kit::clYellow, ""},
      // The promotion pictures below the heading, hidden until the kiosk is idle.
      {kiosk.oPromocion, &kiosk, {0, 70, 724, 421}, false, kit::akDefault, &none, 0, ""},
  };
  // Order of creation: the components of each, depth first.
  std::vector<kit::Control*> order;
  // The walk is depth first. It records only Controls but descends into every component, so the
  // children of non-controls still count.
  std::function<void(const kit::Component&)> walk = [&](const kit::Component& owner) {
    for (kit::Component* c : owner.aComponents()) {
      if (auto* control = dynamic_cast<kit::Control*>(c)) order.push_back(control);
      walk(*c);
    }
  };
  walk(kiosk);
  // Equal counts make sure no control is created that the table does not list.
  ASSERT_EQ(order.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.c->cName());
    EXPECT_EQ(order[i], c.c);
    EXPECT_EQ(c.c->oParent(), c.parent);
    const kit::Rect b = c.c->Bounds();
    if (c.fixedSize) {
      EXPECT_EQ(b, c.bounds);
    } else if (auto* label = dynamic_cast<kit::Label*>(c.c); label && label->nAlignment() == kit::TextAlign::Right) {
      EXPECT_EQ(b.nLeft + b.nWidth, c.bounds.nLeft + c.bounds.nWidth);  // keeps its right edge
      EXPECT_EQ(b.nTop, c.bounds.nTop);
    } else if (label && label->nAlignment() == kit::TextAlign::Center) {
      // A centred label keeps its centre within one pixel.
      EXPECT_NEAR(b.nLeft + b.nWidth / 2.0, c.bounds.nLeft + c.bounds.nWidth / 2.0, 1);
    } else {
      EXPECT_EQ(b.nLeft, c.bounds.nLeft);
      EXPECT_EQ(b.nTop, c.bounds.nTop);
    }
    // Anchors are checked only for controls placed freely. Aligned controls fill their parent, and
    // their anchors are not compared.
    if (c.c->nAlign() == kit::Align::None) {
      EXPECT_EQ(c.c->nAnchors(), c.anchors);
    }
    // Entries with the empty font and colour 0 have no text of their own, so their font, colour
    // and caption are not compared.
    if (!c.font->cFace.empty() && c.text != 0) {
      EXPECT_EQ(c.c->oFont(), *c.font);
      EXPECT_EQ(c.c->nClrText(), c.text);
      EXPECT_EQ(c.c->cText(), c.caption);
      if (c.c != kiosk.oBanner1) {
        EXPECT_TRUE(c.c->lTransparent());
      }
    }
  }
  EXPECT_FALSE(kiosk.oMedida->lVisible());
  EXPECT_FALSE(kiosk.oPromocion->lVisible());
  EXPECT_EQ(kiosk.oPromocion->nAlign(), kit::Align::Client);
  EXPECT_EQ(kiosk.oBevel1->nAlign(), kit::Align::Top);
  EXPECT_EQ(kiosk.oBevel3->nAlign(), kit::Align::Client);
  EXPECT_EQ(kiosk.oBanner1->nAlign(), kit::Align::Client);
  EXPECT_EQ(kiosk.oBanner1->nClrPane(), kit::clBlue);
  EXPECT_EQ(kiosk.oBanner1->nClrPaneEnd(), kit::clWhite);
  EXPECT_EQ(kiosk.oBanner1->nGradient(), kit::Gradient::Horizontal);
  EXPECT_FALSE(kiosk.oBanner1->lBorder());
  EXPECT_EQ(kiosk.oUniMed->nAlignment(), kit::TextAlign::Center);
  EXPECT_EQ(kiosk.oExistencias->nAlignment(), kit::TextAlign::Right);
  EXPECT_EQ(kiosk.oPrecio->nAlignment(), kit::TextAlign::Right);
  for (kit::Label* value : {kiosk.oUniMed, kiosk.oExistencias, kiosk.oPrecio, kiosk.oDescripcion})
    EXPECT_EQ(value->nClrPane(), kit::clGreen);
  EXPECT_TRUE(kiosk.oDescripcion->lMultiLine());
  EXPECT_FALSE(kiosk.oDescripcion->lAutoSize());
  EXPECT_EQ(kiosk.oImage1->nBorderStyle(), kit::BevelStyle::Win10);
  EXPECT_TRUE(kiosk.oImage1->lAutoFit());
  EXPECT_FALSE(kiosk.oImage1->lTabStop());
  EXPECT_EQ(kiosk.oImage1->cToolTip(), "Imagen del Producto.");
  EXPECT_EQ(kiosk.oImage1->nClrPane(), kit::clWhite);
  EXPECT_EQ(kiosk.oImage1->nClrPaneEnd(), kit::clBlue);
  // 15000 ms, and off until something starts it.
  EXPECT_EQ(kiosk.oTimer1->nInterval(), 15000);
  EXPECT_FALSE(kiosk.oTimer1->lEnabled());
}

// ---------------------------------------------------------------- start-up

TEST(Startup, AFreshSettingsFileAsksForTheFoldersThenMakesTheFirstSlot) {
  KioskSetup setup;
  const fs::path tienda = setup.root.path() / "Tienda";
  copyDemoTables(tienda / "Datos");
  fs::create_directories(tienda / "Usuarios");
  fs::create_directories(tienda / "Imagenes");
  // Installed with the program: no folders yet (no "Datos" entry at all).
  setup.writeIni("[DEFAULT]\r\nINICIO=.T.\r\n");
  const std::string sep(1, kit::kPathSeparator);
  const std::string root = tienda.string() + sep;

  std::unique_ptr<quorel::TUnitCotizador> kiosk = std::make_unique<quorel::TUnitCotizador>();
  std::vector<std::string> seen;
  // The watch handles every modal dialog of the start-up. The folder browser picks Datos, a plain
  // message is acknowledged with Return, and the directories dialog is driven below.
  MessageWatch watch([&](kit::ModalDialog& d) {
    if (d.kind() == kit::ModalDialog::Kind::FolderBrowser) {
      seen.push_back("browser " + d.caption() + " / " + d.text());
      EXPECT_TRUE(d.chooseFolder((tienda / "Datos").string()));
      return;
    }
    auto* dirs = dynamic_cast<quorel::TParamsDirs*>(d.form());
    if (!dirs) {
      seen.push_back("message " + d.text());
      d.pressKey(kit::VK_RETURN);
      return;
    }
    // The dialog is recorded before the search button is clicked, so in seen it comes before the
    // browser opened from inside it.
    seen.push_back("dialog " + d.caption());
    // Before anything else of the start-up.
    EXPECT_FALSE(kiosk->lCreated());
    EXPECT_FALSE(kiosk->Lookup().TablesOpen());
    EXPECT_FALSE(fs::exists(setup.users + "Quorel1.acq"));
    EXPECT_FALSE(fs::exists(tienda / "Usuarios" / "Quorel1.acq"));
    auto* search = kit::widgetOf(dirs->oEditMod1)->findChild<QToolButton*>();
    ASSERT_NE(search, nullptr);
    search->click();
    EXPECT_EQ(dirs->oEditMod1->Value(), (tienda / "Datos").string());
    EXPECT_EQ(dirs->oEditMod2->Value(), root + "Drivers" + sep);
    EXPECT_EQ(dirs->oEditMod3->Value(), root + "Usuarios" + sep);
    EXPECT_EQ(dirs->oEditMod4->Value(), root + "Imagenes" + sep);
    EXPECT_TRUE(d.clickButton("&Grabar"));
  });
  kiosk->Show();
  // Only these two dialogs appear; no message is shown on this start.
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog Directorios", "browser Carpeta / Seleccione la carpeta:"}));

  // The folders are saved, the first start made Quorel1 and took "DEFAULT"
  // out, the tables are open and the kiosk holds its slot.
  const kit::TIni ini(setup.iniPath());
  // DEFAULT has been removed from the file, and only the saved folders are left.
  EXPECT_EQ(ini.GetSections(), (std::vector<std::string>{"DIR"}));
  EXPECT_EQ(ini.EnumSectionEntries("DIR"), (std::vector<std::string>{"Datos", "Drivers", "Usuarios", "Imagenes"}));
  EXPECT_EQ(ini.GetEntry("DIR", "Datos"), root + "Datos" + sep);
  EXPECT_EQ(ini.GetEntry("DIR", "Usuarios"), root + "Usuarios" + sep);
  EXPECT_EQ(ini.GetEntry("DIR", "Imagenes"), root + "Imagenes" + sep);
  const fs::path slot = tienda / "Usuarios" / "Quorel1.acq";
  ASSERT_TRUE(fs::exists(slot));
  EXPECT_EQ(fs::file_size(slot), 398u);
  EXPECT_TRUE(kiosk->lShowing());
  EXPECT_TRUE(kiosk->Lookup().TablesOpen());
  // The data source folder ends in "/" whatever the platform separator, unlike the saved settings.
  EXPECT_EQ(kiosk->oCdxDataSource1()->Folder(), root + "Datos/");
  ASSERT_NE(kiosk->oUser(), nullptr);
  EXPECT_EQ(kiosk->oUser()->cName, "Quorel1");
  // The answer another process gets for Quorel1 while this kiosk holds it.
  EXPECT_EQ(tryFromAnotherProcess(root + "Usuarios" + sep, "Quorel1"), "status 32 open 0");
  EXPECT_TRUE(fs::exists(tienda / "Usuarios" / "Bitacoras"));
  EXPECT_FALSE(kit::Application().lTerminated());

  QTest::keyClicks(kit::widgetOf(kiosk), "7501045123455");
  QTest::keyClick(kit::widgetOf(kiosk), Qt::Key_Return);
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Caf\xE9 tostado y molido 400 g");
  // The lookup shows no further dialog.
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Startup, ACancelledDialogLeavesTheSettingsAndTheKioskSaysTheCatalogueIsUnreadable) {
  KioskSetup setup;
  setup.addSlot("Quorel1");
  // An empty Datos entry makes the start-up show the directories dialog.
  const std::string text = "[DIR]\r\nDatos=\r\nUsuarios=" + setup.users + "\r\n";
  setup.writeIni(text);
  int dialogs = 0;
  MessageWatch watch([&](kit::ModalDialog& d) {
    if (dynamic_cast<quorel::TParamsDirs*>(d.form())) {
      ++dialogs;
      EXPECT_TRUE(d.clickButton("&Cancelar"));
    } else {
      d.pressKey(kit::VK_RETURN);
    }
  });
  quorel::TUnitCotizador kiosk;
  kiosk.Show();
  EXPECT_EQ(dialogs, 1);
  // After cancelling, the file is unchanged byte for byte.
  EXPECT_EQ(setup.ini(), text);
  EXPECT_TRUE(kiosk.lShowing());
  EXPECT_FALSE(kiosk.Lookup().TablesOpen());

  QTest::keyClicks(kit::widgetOf(&kiosk), "7501055300075");
  QTest::keyClick(kit::widgetOf(&kiosk), Qt::Key_Return);
  // The watch records every modal window: the dialog first, with empty text, then the catalogue
  // message raised by the scan.
  EXPECT_EQ(watch.texts(), (std::vector<std::string>{"", apptest::kCatalogo}));  // the dialog, the message
  EXPECT_EQ(kiosk.oDescripcion->cText(), "");
}

TEST(Startup, AFirstStartThatCannotWriteTheSlotKeepsDefaultAndTriesAgainNextTime) {
  KioskSetup setup;
  // The users folder does not exist yet, so the first start cannot write a slot there.
  const std::string users = setup.root.folder() + "NoHay/";
  setup.writeIni("[DIR]\r\nDatos=" + apptest::demoDatos() + "\r\nUsuarios=" + users +
                 "\r\nImagenes=" + apptest::demoImagenes() + "\r\n[DEFAULT]\r\nINICIO=.T.\r\n");
  {
    MessageWatch watch;
    quorel::TUnitCotizador kiosk;
    kiosk.Show();
    // No slot at all: the stop message, the window closes and the program ends.
    EXPECT_EQ(watch.texts(), (std::vector<std::string>{apptest::kNoUsuario}));
    EXPECT_FALSE(kiosk.lShowing());
    EXPECT_TRUE(kit::Application().lTerminated());
    QElapsedTimer clock;
    clock.start();
    kit::Application().Run();  // returns at once
    EXPECT_LT(clock.elapsed(), 5000);
    // A first start that made no slot leaves DEFAULT in place, so the next start tries again.
    EXPECT_EQ(kit::TIni(setup.iniPath()).GetSections(), (std::vector<std::string>{"DIR", "DEFAULT"}));
  }
  fs::create_directories(users);
  {
    MessageWatch watch;
    quorel::TUnitCotizador kiosk;
    kiosk.Show();
    // Once the users folder exists, the same settings make Quorel1 with no message and take
    // DEFAULT out.
    EXPECT_TRUE(watch.shown.empty());
    EXPECT_TRUE(kiosk.lShowing());
    EXPECT_EQ(kiosk.oUser()->cName, "Quorel1");
    EXPECT_TRUE(fs::exists(users + "Quorel1.acq"));
    EXPECT_EQ(kit::TIni(setup.iniPath()).GetSections(), (std::vector<std::string>{"DIR"}));
  }
}

TEST(Startup, OnlyATrueInicioIsAFirstStart) {
  struct Case {
    const char* inicio;
    bool first;
  };
  // ".T." in either case counts as true. "T" and ".F." are not a first start, so the kiosk makes
  // no slot.
  for (const Case c : {Case{".T.", true}, Case{".t.", true}, Case{"T", false}, Case{".F.", false}}) {
    SCOPED_TRACE(c.inicio);
    KioskSetup setup;
    setup.writeDemoIni(apptest::demoDatos(), std::string("[DEFAULT]\r\nINICIO=") + c.inicio + "\r\n");
    MessageWatch watch;
    {
      // The kiosk is destroyed inside this block, before Run is called.
      quorel::TUnitCotizador kiosk;
      kiosk.Show();
    }
    kit::Application().Run();  // clears an ending asked for
    EXPECT_EQ(fs::exists(setup.users + "Quorel1.acq"), c.first);
    const std::vector<std::string> sections = kit::TIni(setup.iniPath()).GetSections();
    // A first start removes DEFAULT and leaves one section. Otherwise DIR and DEFAULT both remain.
    EXPECT_EQ(sections.size(), c.first ? 1u : 2u);
    // Without a slot the kiosk cannot start.
    EXPECT_EQ(watch.texts(), c.first ? std::vector<std::string>{} : std::vector<std::string>{apptest::kNoUsuario});
  }
}

}  // namespace
