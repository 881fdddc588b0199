// The demo shop in folders whose names carry accents, as shops name them
// ("Almacén", "Tienda Peñón"): the kiosk's first start and lookups, and
// quorel-lookup, with the settings file in Windows-1252 and the folders in
// the file system's UTF-8. Names on disk are UTF-8 literals; the program's
// spelling comes from them through iconv.
#include <QFileDialog>
#include <QKeyEvent>
#include <QToolButton>
#include <QProcess>

#include "tests/Quorel/app/AppTestSupport.h"
#include "platform/core/CodePage.h"
#include "platform/core/Ini.h"
#include "platform/core/LogDebug.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;
namespace fs = std::filesystem;

std::string cp(const std::string& utf8) { return kit::fromUtf8(utf8); }

void copyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), to / e.path().filename());
}

std::string bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool anyFileIn(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && fs::directory_iterator(folder, ec) != fs::directory_iterator();
}

// Types the text key by key; a letter the test library cannot name (é) goes
// as the key event a Spanish keyboard sends for it.
void typeText(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
      continue;
    }
    const int key = c.toUpper().unicode();  // Qt::Key_Eacute and the like
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }
}

void scan(quorel::TUnitCotizador& kiosk, const char* code) {
  QTest::keyClicks(kit::widgetOf(&kiosk), code);
  QTest::keyClick(kit::widgetOf(&kiosk), Qt::Key_Return);
}

const std::string kCafe = "Caf\xE9 tostado y molido 400 g";

TEST(AccentedShop, TheDirectoriesDialogGivenAlmacenStartsTheKiosk) {
  KioskSetup setup;
  const fs::path almacen = setup.root.path() / "Almac\xC3\xA9n";  // Almacén
  copyFolder(apptest::demoDatos(), almacen / "Datos");
  copyFolder(apptest::demoImagenes(), almacen / "Imagenes");
  fs::create_directories(almacen / "Usuarios");
  setup.writeIni("[DEFAULT]\r\nINICIO=.T.\r\n");
  const std::string sep(1, kit::kPathSeparator);
  const std::string root = cp(almacen.string()) + sep;

  auto kiosk = std::make_unique<quorel::TUnitCotizador>();
  std::vector<std::string> seen;
  MessageWatch watch([&](kit::ModalDialog& d) {
    auto* dirs = dynamic_cast<quorel::TParamsDirs*>(d.form());
    if (!dirs) {
      seen.push_back("message " + d.text());
      d.pressKey(kit::VK_RETURN);
      return;
    }
    // Typed, with the é, as an operator would.
    dirs->oEditMod1->SetFocus();
    typeText(kit::widgetOf(dirs->oEditMod1), QString::fromStdString((almacen / "Datos").string()));
    EXPECT_EQ(dirs->oEditMod1->Value(), root + "Datos");
    EXPECT_EQ(dirs->oEditMod3->Value(), root + "Usuarios" + sep);
    d.pressKey('G', false, false, true);  // Alt+G: "&Grabar"
  });
  kiosk->Show();
  EXPECT_EQ(seen, std::vector<std::string>{});

  // The settings file keeps Windows-1252 bytes.
  EXPECT_NE(bytesOf(setup.iniPath()).find("Datos=" + root + "Datos" + sep + "\r\n"), std::string::npos);
  EXPECT_EQ(kit::TIni(setup.iniPath()).GetSections(), std::vector<std::string>{"DIR"});
  // Quorel1 made, held, and its activity log begun, in the folders on disk.
  EXPECT_TRUE(fs::exists(almacen / "Usuarios" / "Quorel1.acq"));
  ASSERT_NE(kiosk->oUser(), nullptr);
  EXPECT_EQ(kiosk->oUser()->cName, "Quorel1");
  EXPECT_TRUE(anyFileIn(almacen / "Usuarios" / "Bitacoras"));
  EXPECT_TRUE(kiosk->Lookup().TablesOpen());
  EXPECT_FALSE(kit::Application().lTerminated());

  scan(*kiosk, "7501045123455");
  EXPECT_EQ(kiosk->oDescripcion->cText(), kCafe);
  EXPECT_EQ(kiosk->oImage1->cFileName().rfind(root + "Imagenes" + sep, 0), 0u) << kiosk->oImage1->cFileName();
  EXPECT_TRUE(kiosk->oImage1->lLoaded());
}

TEST(AccentedShop, EveryFolderOfTheKioskUnderAnAccentedName) {
  KioskSetup setup;
  const fs::path base = setup.root.path();
  // The program's own folder, the data, drivers, users and images folders.
  const fs::path app = base / "Programa G\xC3\xBCiro";                         // Güiro
  const fs::path datos = base / "Librer\xC3\xAD" "a Pe\xC3\xB1\xC3\xB3n" / "Datos";  // Librería Peñón
  const fs::path drivers = base / "Controladores \xC3\xA1";                    // á
  const fs::path users = base / "Usuarios \xC3\x91" "and\xC3\xBA";             // Ñandú
  const fs::path images = base / "Im\xC3\xA1genes \xC3\xA9\xC3\xAD";           // Imágenes éí
  copyFolder(apptest::demoDatos(), datos);
  copyFolder(apptest::demoImagenes(), images);
  for (const fs::path& p : {app, drivers, users}) fs::create_directories(p);
  const std::string sep(1, kit::kPathSeparator);
  const std::string ini = "[DEFAULT]\r\nINICIO=.T.\r\n[DIR]\r\nDatos=" + cp(datos.string()) + sep +
                          "\r\nDrivers=" + cp(drivers.string()) + sep + "\r\nUsuarios=" +
                          cp(users.string()) + sep + "\r\nImagenes=" + cp(images.string()) + sep + "\r\n";
  std::ofstream(app / "Quorel.Ini", std::ios::binary) << ini;
  quorel::SetAppDirectory(cp(app.string()));

  MessageWatch watch;
  auto kiosk = std::make_unique<quorel::TUnitCotizador>();
  kiosk->Show();
  EXPECT_EQ(watch.texts(), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(users / "Quorel1.acq"));
  EXPECT_TRUE(anyFileIn(users / "Bitacoras"));
  // "DEFAULT" went out; what stayed is the same Windows-1252 bytes.
  EXPECT_EQ(bytesOf(app / "Quorel.Ini"), ini.substr(ini.find("[DIR]")));
  ASSERT_TRUE(kiosk->Lookup().TablesOpen());

  const struct {
    const char* code;
    std::string photo;  // the file the image box loads, in the images folder
  } cases[] = {
      {"7501045123455", ""},
      {"CAFE", ""},                          // a word synonym
      {"7501234001656", "NoImagen.jpg"},     // no photo of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    scan(*kiosk, c.code);
    EXPECT_FALSE(kiosk->oDescripcion->cText().empty());
    EXPECT_EQ(kiosk->oImage1->cFileName().rfind(cp(images.string()) + sep, 0), 0u);
    if (!c.photo.empty()) {
      EXPECT_EQ(kit::path::fileName(kiosk->oImage1->cFileName()), c.photo);
    }
    EXPECT_TRUE(kiosk->oImage1->lLoaded());
  }
  EXPECT_EQ(watch.texts(), std::vector<std::string>{});
}

TEST(AccentedShop, TheFolderBrowsersChoiceComesBackInWindows1252) {
  KioskSetup setup;
  const fs::path almacen = setup.root.path() / "Almac\xC3\xA9n";
  const fs::path cyrillic = setup.root.path() / "\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4";  // Склад
  fs::create_directories(almacen / "Datos");
  fs::create_directories(cyrillic);
  const std::string root = cp(almacen.string()) + kit::kPathSeparator;
  auto dialog = std::make_unique<quorel::TParamsDirs>();
  dialog->Show();
  auto* search = kit::widgetOf(dialog->oEditMod1)->findChild<QToolButton*>();
  ASSERT_NE(search, nullptr);
  {
    MessageWatch watch([&](kit::ModalDialog& d) { EXPECT_TRUE(d.chooseFolder(root + "Datos")); });
    search->click();
  }
  EXPECT_EQ(dialog->oEditMod1->Value(), root + "Datos");
  EXPECT_EQ(dialog->oEditMod4->Value(), root + "Imagenes" + kit::kPathSeparator);

  // A folder the program cannot name: the field stays, and the reason is told.
  kit::DebugLines debug;
  {
    MessageWatch watch([&](kit::ModalDialog& d) {
      auto* fd = qobject_cast<QFileDialog*>(kit::toQWidget(d.window()));
      ASSERT_NE(fd, nullptr);
      fd->setDirectory(QString::fromStdString(cyrillic.string()));
      fd->selectFile(QString());
      QMetaObject::invokeMethod(fd, "accept", Qt::DirectConnection);
    });
    search->click();
  }
  EXPECT_EQ(dialog->oEditMod1->Value(), root + "Datos");
  ASSERT_EQ(debug.lines().size(), 1u);
  EXPECT_NE(debug.lines()[0].find("<U+0421><U+043A><U+043B><U+0430><U+0434>"), std::string::npos) << debug.lines()[0];
}

// quorel-lookup as a real process: standard output, and standard error when asked.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

ToolRun lookup(const QStringList& args) {
  QProcess p;
  p.start(QString::fromStdString(std::string(QUOREL_BINARY_DIR) + "/tools/quorel-lookup/quorel-lookup"), args);
  if (!p.waitForFinished(60000)) return {};
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(AccentedShop, QuorelLookupAnswersOnAlmacenLikeOnDatos) {
  testing_support::ScratchDir scratch("lookup");
  const fs::path plain = scratch.path() / "Datos";
  const fs::path accented = scratch.path() / "Almac\xC3\xA9n" / "Datos";
  copyFolder(apptest::demoDatos(), plain);
  copyFolder(apptest::demoDatos(), accented);
  const QStringList codes{"7501045123455", "CAFE", "7501234000666", "7500000000176"};

  const ToolRun onPlain = lookup(QStringList{QString::fromStdString(plain.string())} << codes);
  const ToolRun onAccented = lookup(QStringList{QString::fromStdString(accented.string())} << codes);
  EXPECT_EQ(onPlain.status, 0);
  EXPECT_EQ(onAccented.status, 0);
  EXPECT_NE(onPlain.out.find("\"found\": true"), std::string::npos) << onPlain.out;
  EXPECT_EQ(onAccented.out, onPlain.out);

  // The photo's path comes back in UTF-8, as JSON carries text.
  const fs::path images = scratch.path() / "Im\xC3\xA1genes";
  fs::create_directories(images);
  const ToolRun withImages = lookup(QStringList{"--images", QString::fromStdString(images.string()),
                                             QString::fromStdString(accented.string()), "7501045123455"});
  EXPECT_EQ(withImages.status, 0);
  EXPECT_NE(withImages.out.find("\"foto\": \"" + images.string() + "/"), std::string::npos) << withImages.out;

  // A folder Windows-1252 cannot name is refused and said so, not looked up
  // under a mangled name.
  const fs::path cyrillic = scratch.path() / "\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4";  // Склад
  copyFolder(apptest::demoDatos(), cyrillic);
  const ToolRun refused = lookup(QStringList{QString::fromStdString(cyrillic.string()), "7501045123455"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("<U+0421><U+043A><U+043B><U+0430><U+0434>"), std::string::npos) << refused.err;
}

TEST(AccentedShop, TheToolsSpeakUtf8OnTheTerminal) {
  testing_support::ScratchDir scratch("terminal");
  const fs::path missing = scratch.path() / "Almac\xC3\xA9n" / "Art\xC3\xAD" "culo.dbf";
  QProcess p;
  p.start(QString::fromStdString(std::string(QUOREL_BINARY_DIR) + "/tools/dbftool/dbftool"),
          {"info", QString::fromStdString(missing.string())});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  const std::string err = p.readAllStandardError().toStdString();
  // The path as it was typed, not Windows-1252 bytes.
  EXPECT_NE(err.find(missing.string()), std::string::npos) << err;
}

}  // namespace
