// Product tables that cannot be read: the kiosk says so in its own words,
// never claims the code does not exist, never crashes, and reads the tables
// again once they are back.
#include "tests/Quorel/app/AppTestSupport.h"

#include <chrono>
#include <thread>

#include "tools/dbfwriter/DbfWriter.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;
namespace fs = std::filesystem;

class ResilienceTest : public apptest::KioskTest {
 protected:
  void SetUp() override {
    datos = setup.root.path() / "Datos";
    fs::create_directories(datos);
    for (const auto& e : fs::directory_iterator(apptest::demoDatos()))
      fs::copy_file(e.path(), datos / e.path().filename());
    setup.writeDemoIni(datos.string() + "/");
    // A kiosk's slot stays held until its process ends: one for each kiosk
    // a test starts.
    for (const char* slot : {"Quorel1", "Quorel2", "Quorel3"}) setup.addSlot(slot);
  }

  // The kiosk on this copy, whose tables may be missing or damaged.
  void start() { showKiosk(); }
  void aside(const std::string& file) { fs::rename(datos / file, setup.root.path() / file); }
  void back(const std::string& file) { fs::rename(setup.root.path() / file, datos / file); }

  fs::path datos;
};

TEST_F(ResilienceTest, ATableMissingAtStartIsOpenedWhenItComesBack) {
  for (const std::string table : {"Articulo", "ArtSinnm", "Params"}) {
    SCOPED_TRACE(table);
    aside(table + ".dbf");
    MessageWatch messages;
    start();
    EXPECT_FALSE(kiosk->Lookup().TablesOpen());
    scan("7501055300075");
    scan("7501055300075");  // tried again, still missing
    EXPECT_EQ(messages.texts(), (std::vector<std::string>{apptest::kCatalogo, apptest::kCatalogo}));
    EXPECT_EQ(kiosk->oDescripcion->cText(), "");
    EXPECT_FALSE(kiosk->oTimer1->lEnabled());

    back(table + ".dbf");
    scan("7501055300075");
    EXPECT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L");
    EXPECT_TRUE(kiosk->Lookup().TablesOpen());
    scan("7500000000176");  // and a code that does not exist is told apart
    EXPECT_EQ(messages.texts().back(), apptest::kNoExiste);
    kiosk.reset();
  }
}

TEST_F(ResilienceTest, AnIndexDamagedWhileRunningIsReportedAndReadAgainOnceRepaired) {
  MessageWatch messages;
  start();
  scan("7501055300075");
  ASSERT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L");

  // The index damaged: every page overwritten.
  const std::string cdx = testing_support::readFile((datos / "Articulo.cdx").string());
  testing_support::writeFile((datos / "Articulo.cdx").string(), std::string(cdx.size(), '\xEE'));
  scan("4011");
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.texts().back(), apptest::kCatalogo);
  scan("4011");
  EXPECT_EQ(messages.texts().back(), apptest::kCatalogo);
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L") << "what was shown stays until the timer";

  // Repaired: the next lookup reads it.
  testing_support::writeFile((datos / "Articulo.cdx").string(), cdx);
  const std::size_t before = messages.shown.size();
  scan("4011");
  EXPECT_EQ(messages.shown.size(), before);
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Pl\xE1tano tabasco");
}

TEST(MissingPhotos, AnArticleWhosePhotoCannotBeReadShowsAnEmptyBoxAndNoMessage) {
  KioskSetup setup;
  const std::string empty = setup.root.folder() + "SinFotos/";
  fs::create_directories(empty);
  setup.writeIni("[DIR]\r\nDatos=" + apptest::demoDatos() + "\r\nUsuarios=" + setup.users + "\r\nImagenes=" + empty +
                 "\r\n");
  setup.addSlot("Quorel1");
  MessageWatch messages;
  quorel::TUnitCotizador kiosk;
  kiosk.Show();
  for (const char* code : {"7501055300075", "7501234001656"}) {  // a photo; none (NoImagen.jpg)
    QTest::keyClicks(kit::widgetOf(&kiosk), code);
    QTest::keyClick(kit::widgetOf(&kiosk), Qt::Key_Return);
    EXPECT_FALSE(kiosk.oImage1->lLoaded()) << code;
    EXPECT_FALSE(kiosk.oDescripcion->cText().empty());
  }
  EXPECT_EQ(kiosk.oImage1->cFileName(), empty + "NoImagen.jpg");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace

namespace {

// The images folder comes from the settings file (Windows-1252); only FOTO
// comes from the table, whose code page may be another.
TEST(Photos, AnImagesFolderWithAccentsIsTakenAsWrittenWhateverTheTablesCodePage) {
  KioskSetup setup;
  const fs::path datos = setup.root.path() / "Datos";
  fs::create_directories(datos);
  for (const auto& e : fs::directory_iterator(apptest::demoDatos())) fs::copy_file(e.path(), datos / e.path().filename());
  // Articulo marked as a DOS table (code page 850).
  {
    std::fstream dbf(datos / "Articulo.dbf", std::ios::binary | std::ios::in | std::ios::out);
    dbf.seekp(29);
    dbf.put('\x02');
  }
  // "Imágenes" on disk; the settings file holds it in Windows-1252.
  const fs::path fotos = setup.root.path() / "Im\xC3\xA1genes";
  fs::create_directories(fotos);
  fs::copy_file(apptest::demoImagenes() + "leche-entera.jpg", fotos / "leche-entera.jpg");
  const std::string imagenes = setup.root.folder() + "Im\xE1genes/";
  setup.writeIni("[DIR]\r\nDatos=" + datos.string() + "/\r\nUsuarios=" + setup.users + "\r\nImagenes=" + imagenes +
                 "\r\n");
  setup.addSlot("Quorel1");
  MessageWatch messages;
  quorel::TUnitCotizador kiosk;
  kiosk.Show();
  ASSERT_EQ(std::string(kiosk.oDBFArticulos()->CodePage()), "CP850");
  QTest::keyClicks(kit::widgetOf(&kiosk), "7501055300075");
  QTest::keyClick(kit::widgetOf(&kiosk), Qt::Key_Return);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(kiosk.oDescripcion->cText(), "Leche entera 1 L");
  EXPECT_EQ(kiosk.oImage1->cFileName(), imagenes + "leche-entera.jpg");
  EXPECT_TRUE(kiosk.oImage1->lLoaded());
}

}  // namespace

// What rsync, a backup restore or a program that rebuilds a table into a new
// file does: a copy with another price renamed over Articulo.dbf. The kiosk
// shows the new price from the first lookup made a second or more later.
TEST_F(ResilienceTest, ATableReplacedByACopyRenamedOverItShowsTheCopy) {
  MessageWatch messages;
  start();
  scan("7501055300075");
  ASSERT_EQ(kiosk->oPrecio->cText(), "          26.50");
  const auto recno = kiosk->oDBFArticulos()->RecNo();

  const fs::path staging = setup.root.path() / "staging";
  fs::create_directories(staging);
  for (const char* f : {"Articulo.dbf", "Articulo.cdx", "Articulo.fpt"}) fs::copy_file(datos / f, staging / f);
  dbfw::rewriteRecord((staging / "Articulo").string(), recno, {{"PRECIO1", kit::Value(99.99)}});
  fs::rename(staging / "Articulo.dbf", datos / "Articulo.dbf");

  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  scan("7501055300075");
  EXPECT_EQ(kiosk->oPrecio->cText(), "          99.99");
  EXPECT_TRUE(messages.shown.empty());
}
