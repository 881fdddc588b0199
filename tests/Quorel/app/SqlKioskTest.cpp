// The kiosk window on the SQL route: the settings' section "SQL" points it
// at the PostgreSQL server of the test command; the server stopped under it
// gives the unreadable-tables message, and started again the next lookup
// finds the article without the kiosk being restarted.
#include "tests/Quorel/app/AppTestSupport.h"

#include "tests/support/SqlTestSupport.h"

namespace {

using apptest::KioskSetup;
using apptest::MessageWatch;

// Starts the server again if a test left it stopped.
struct ServerBack {
  testing_support::ScratchDir& scratch;
  ~ServerBack() {
    if (!sqltest::pgRunning()) sqltest::shell(sqltest::pgServer("start"), scratch);
  }
};

TEST(SqlKiosk, ShowsTheDatabaseAndComesBackWithTheServer) {
  REQUIRE_PG(sqltest::Backend::Postgresql);
  KioskSetup setup;
  setup.addSlot("Quorel1");
  const sqltest::Database db = sqltest::newDatabase(sqltest::Backend::Postgresql, setup.root, "kiosk");
  for (const char* table : {"Articulo", "ArtSinnm", "Params"}) {
    sqltest::loadTable(db, apptest::demoDatos() + table + ".dbf", setup.root);
    ASSERT_FALSE(HasFatalFailure());
  }
  // A price only the database has: the kiosk shows the database, not the
  // folder's tables.
  sqltest::execute(db, "UPDATE Articulo SET PRECIO1 = 99.99 WHERE CODIGO = '7501055300075';", setup.root);
  setup.writeDemoIni(apptest::demoDatos(), "\r\n[SQL]\r\nConexion=" + db.connect + "\r\n");
  ServerBack serverBack{setup.root};

  MessageWatch messages;
  auto kiosk = std::make_unique<quorel::TUnitCotizador>();
  kiosk->Show();
  ASSERT_TRUE(kiosk->lShowing());
  const auto scan = [&](const std::string& code) {
    QTest::keyClicks(kit::widgetOf(kiosk), QString::fromLatin1(code.c_str()));
    QTest::keyClick(kit::widgetOf(kiosk), Qt::Key_Return);
  };

  scan("7501055300105");  // a synonym of the milk
  EXPECT_TRUE(messages.shown.empty()) << messages.texts().front();
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L");
  EXPECT_EQ(kiosk->oPrecio->cText(), "          99.99");

  ASSERT_EQ(sqltest::shell(sqltest::pgServer("stop"), setup.root).status, 0);
  scan("4011");
  ASSERT_EQ(messages.texts(), std::vector<std::string>{apptest::kCatalogo});
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Leche entera 1 L") << "what was shown stays until the timer";

  ASSERT_EQ(sqltest::shell(sqltest::pgServer("start"), setup.root).status, 0);
  scan("4011");
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(kiosk->oDescripcion->cText(), "Pl\xE1tano tabasco");
  scan("7500000000176");
  EXPECT_EQ(messages.texts().back(), apptest::kNoExiste);
  kiosk.reset();
}

}  // namespace
