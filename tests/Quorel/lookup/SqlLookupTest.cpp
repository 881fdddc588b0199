// The kiosk's lookup on the SQL route, on SQLite (its ODBC driver) and on a
// real PostgreSQL server (Debian's ODBC driver): shops loaded with
// `dbftool sql` must answer every probe as the DBF route answers it, the
// record number aside; columns of the usual SQL types are read alike; and
// failures give the unreadable-tables outcome, a fresh connection at the
// next lookup, and no password in any message.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>
#include <regex>
#include <sstream>

#include "Quorel/Source/SqlArticleSource.h"
#include "Quorel/Source/Utilerias.h"
#include "tests/support/SqlTestSupport.h"

using sqltest::Backend;
using sqltest::quote;
using testing_support::ScratchDir;

namespace {

const char* kTables[] = {"Articulo", "ArtSinnm", "Params"};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Codes that must be looked up as codes: SQL text, quotes, semicolons, a
// code longer than the key, trailing and leading blanks, another case.
const std::vector<std::string> kOddProbes = {
    "x' OR '1'='1",
    "'; DROP TABLE Articulo; --",
    "1; DELETE FROM Params",
    "\" OR 1=1 --",
    "%",
    "_",
    "7501055300075   ",
    "  7501055300075",
    "7501055300075XYZW",
    "750105530007",
    "cafe",
    "CAFE",
};

struct Shop {
  std::string folder;  // the DBF tables
  std::vector<std::string> probes;
};

Shop demoShop(const ScratchDir& scratch) {
  const auto r = sqltest::shell(quote(sqltest::binary("tools/shopgen/shopgen")) + " " + quote(scratch.file("demo")) +
                                    " --demo",
                                scratch);
  EXPECT_EQ(r.status, 0) << r.err;
  Shop shop{scratch.file("demo/Datos"), {}};
  std::ifstream in(scratch.file("demo/codigos-demo.txt"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') shop.probes.push_back(line.substr(0, line.find('\t')));
  return shop;
}

Shop fixtureShop() {
  const std::filesystem::path dir = testing_support::fixturesDir() / "shop-basic";
  Shop shop{dir.string(), {}};
  const QJsonArray probes =
      QJsonDocument::fromJson(QByteArray::fromStdString(testing_support::readFile(dir / "expected.json"))).array();
  for (const auto& p : probes) shop.probes.push_back(p.toObject().value("code").toString().toStdString());
  return shop;
}

// quorel-lookup's answers, one line a code.
std::vector<std::string> lookUp(const std::string& where, const std::vector<std::string>& codes,
                                const ScratchDir& scratch) {
  std::string command = quote(sqltest::lookupTool()) + " " + where;
  for (const std::string& c : codes) command += " " + quote(c);
  const auto r = sqltest::shell(command, scratch);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return lines(r.out);
}

class SameAsDbf : public ::testing::TestWithParam<std::tuple<Backend, bool>> {};

TEST_P(SameAsDbf, EveryProbeAnswersAsOnTheDbfRoute) {
  const auto [backend, fixture] = GetParam();
  REQUIRE_PG(backend);
  if (fixture) REQUIRE_FIXTURES();
  ScratchDir scratch("sqlsame");
  const Shop shop = fixture ? fixtureShop() : demoShop(scratch);
  ASSERT_FALSE(shop.probes.empty());
  const sqltest::Database db = sqltest::newDatabase(backend, scratch, "shop");
  for (const char* table : kTables) {
    sqltest::loadTable(db, shop.folder + "/" + table + ".dbf", scratch);
    if (HasFatalFailure()) return;
  }
  std::vector<std::string> probes = kOddProbes;
  probes.insert(probes.end(), shop.probes.begin(), shop.probes.end());

  const auto dbf = lookUp("-- " + quote(shop.folder), probes, scratch);
  const auto sql = lookUp("--connect " + quote(db.connect) + " --", probes, scratch);
  ASSERT_EQ(dbf.size(), probes.size());
  ASSERT_EQ(sql.size(), probes.size());
  const std::regex recno("\"recno\": [0-9]+");
  int found = 0;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(probes[i]);
    EXPECT_EQ(sql[i], std::regex_replace(dbf[i], recno, "\"recno\": null"));
    EXPECT_EQ(sql[i].find("\"error\""), std::string::npos);
    found += sql[i].find("\"found\": true") != std::string::npos;
  }
  EXPECT_GT(found, static_cast<int>(shop.probes.size()) / 2);
  // The odd codes changed nothing: the tables are whole.
  const auto again = lookUp("--connect " + quote(db.connect) + " --", shop.probes, scratch);
  EXPECT_EQ(again, std::vector<std::string>(sql.end() - static_cast<long>(shop.probes.size()), sql.end()));
}

INSTANTIATE_TEST_SUITE_P(Shops, SameAsDbf,
                         ::testing::Combine(::testing::Values(Backend::Sqlite, Backend::Postgresql),
                                            ::testing::Bool()),
                         [](const auto& p) {
                           return std::string(sqltest::backendName(std::get<0>(p.param))) +
                                  (std::get<1>(p.param) ? "_fixture" : "_demo");
                         });

// ---- in the process: ArticleLookup with the connection text

class SqlRoute : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    REQUIRE_PG(GetParam());
    db = sqltest::newDatabase(GetParam(), scratch, "route");
  }
  quorel::LookupResult lookUp(const std::string& connect, const std::string& code) {
    quorel::ArticleLookup lookup({"", "/fotos/", "DBFCDX", connect});
    lookup.Open();
    return lookup.CodigoBuscar(code);
  }
  void run(const std::string& sql) { sqltest::execute(db, sql, scratch); }

  ScratchDir scratch{"sqlroute"};
  sqltest::Database db;
};

// A schema of the shop's own: codes in CHAR (padded by the server) and in
// VARCHAR holding blanks after the code, numbers in DECIMAL, DOUBLE,
// INTEGER and text columns, NULL photo and stock.
TEST_P(SqlRoute, ColumnsOfTheUsualTypesAreReadAsTheDbfRouteReadsThem) {
  const bool pg = GetParam() == Backend::Postgresql;
  run(std::string("CREATE TABLE Articulo (CODIGO CHAR(20), DESCRIP VARCHAR(60), UNIMEDIDA CHAR(6), "
                  "EXISTENCIA DECIMAL(14,3), PRECIO1 DOUBLE PRECISION, PRECIO2 INTEGER, PRECIO3 VARCHAR(20), "
                  "PRECIO4 NUMERIC(12,2), PRECIO5 REAL, PRECIOMIN NUMERIC, IMPUESTO VARCHAR(10), FOTO TEXT);\n"
                  "CREATE TABLE ArtSinnm (SINONIMO VARCHAR(30), CODIGO VARCHAR(30));\n"
                  "CREATE TABLE Params (PRECIOVTA VARCHAR(5));\n"
                  "INSERT INTO Params VALUES (' 3 ');\n") +
      "INSERT INTO Articulo VALUES ('A1', 'Caf\xC3\xA9 \"fino\" ', 'KG', 1234.5, 10.5, 11, '100.00', 99.99, 1.5, "
      "7, '16', NULL);\n"
      "INSERT INTO Articulo VALUES ('B2     ', 'Pan', 'PZA', NULL, 1, 2, ' 33.335 ', 4, 5, 6, '0', "
      "'pan.jpg');\n"
      "INSERT INTO ArtSinnm VALUES ('SIN1   ', 'B2           ');\n"
      "INSERT INTO ArtSinnm VALUES ('SIN2', 'NOHAY');\n");
  (void)pg;
  const struct {
    const char* code;
    quorel::LookupOutcome outcome;
    const char* descrip;
    const char* existencia;
    const char* precio;
    const char* foto;
  } cases[] = {
      {"A1", quorel::LookupOutcome::Found, "Caf\xE9 \"fino\"", "      1,234.500", "         116.00", "/fotos/NoImagen.jpg"},
      {"A1             extra", quorel::LookupOutcome::Found, "Caf\xE9 \"fino\"", "      1,234.500", "         116.00",
       "/fotos/NoImagen.jpg"},
      {"B2", quorel::LookupOutcome::Found, "Pan", "          0.000", "          33.34", "/fotos/pan.jpg"},
      {"SIN1", quorel::LookupOutcome::Found, "Pan", "          0.000", "          33.34", "/fotos/pan.jpg"},
      {"SIN2", quorel::LookupOutcome::NotFound, "", "", "", ""},
      {"a1", quorel::LookupOutcome::NotFound, "", "", "", ""},
      {" A1", quorel::LookupOutcome::NotFound, "", "", "", ""},
      {"A1' OR ''='", quorel::LookupOutcome::NotFound, "", "", "", ""},
      {"   ", quorel::LookupOutcome::Blank, "", "", "", ""},
  };
  quorel::ArticleLookup lookup({"", "/fotos/", "DBFCDX", db.connect});
  ASSERT_TRUE(lookup.Open());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const quorel::LookupResult r = lookup.CodigoBuscar(c.code);
    ASSERT_EQ(r.outcome, c.outcome) << kit::TOSTRING(r.error.DESCRIPTION);
    if (r.outcome != quorel::LookupOutcome::Found) continue;
    EXPECT_EQ(r.display.cDescripcion, c.descrip);
    EXPECT_EQ(r.display.cUniMed, std::string(c.code).rfind("A1", 0) == 0 ? "KG" : "PZA");
    EXPECT_EQ(quorel::ShownNumbers(r.display).cExistencias, c.existencia);
    EXPECT_EQ(quorel::ShownNumbers(r.display).cPrecio, c.precio);
    EXPECT_EQ(r.display.cFoto, c.foto);
    EXPECT_EQ(r.display.nRecNo, 0u);
  }
  // The price level is read at every lookup.
  run("UPDATE Params SET PRECIOVTA = '1';");
  const quorel::LookupResult r = lookup.CodigoBuscar("A1");
  ASSERT_EQ(r.outcome, quorel::LookupOutcome::Found);
  EXPECT_EQ(quorel::ShownNumbers(r.display).cPrecio, "          12.18");
}

// Tables missing, a column missing, a price level out of range: the
// unreadable-tables outcome; once the database is right the next lookup of
// the same lookup object connects again and finds the article.
TEST_P(SqlRoute, ABrokenDatabaseIsUnreadableAndTheNextLookupTriesAfresh) {
  quorel::ArticleLookup lookup({"", "", "DBFCDX", db.connect});
  lookup.Open();  // PostgreSQL's driver prepares at the first run: no failure yet
  EXPECT_EQ(lookup.CodigoBuscar("A1").outcome, quorel::LookupOutcome::TablesUnavailable);

  run("CREATE TABLE Articulo (CODIGO VARCHAR(15), DESCRIP VARCHAR(40), UNIMEDIDA VARCHAR(6), "
      "EXISTENCIA NUMERIC(14,3), PRECIO1 NUMERIC(12,2), PRECIO2 NUMERIC(12,2), PRECIO3 NUMERIC(12,2), "
      "PRECIO4 NUMERIC(12,2), PRECIO5 NUMERIC(12,2), PRECIOMIN NUMERIC(12,2), IMPUESTO NUMERIC(6,2));\n"
      "CREATE TABLE ArtSinnm (SINONIMO VARCHAR(15), CODIGO VARCHAR(15));\n"
      "CREATE TABLE Params (PRECIOVTA NUMERIC(1));\n"
      "INSERT INTO Params VALUES (7);\n"
      "INSERT INTO Articulo VALUES ('A1', 'Uno', 'PZA', 1, 10, 10, 10, 10, 10, 10, 0);\n");
  // FOTO is missing.
  EXPECT_EQ(lookup.CodigoBuscar("A1").outcome, quorel::LookupOutcome::TablesUnavailable);
  run("ALTER TABLE Articulo ADD COLUMN FOTO VARCHAR(40);");
  // Price level 7 is none of the six.
  EXPECT_EQ(lookup.CodigoBuscar("A1").outcome, quorel::LookupOutcome::TablesUnavailable);
  run("UPDATE Params SET PRECIOVTA = 1;");
  const quorel::LookupResult r = lookup.CodigoBuscar("A1");
  ASSERT_EQ(r.outcome, quorel::LookupOutcome::Found) << kit::TOSTRING(r.error.DESCRIPTION);
  EXPECT_EQ(quorel::ShownNumbers(r.display).cPrecio, "          10.00");
  EXPECT_TRUE(lookup.TablesOpen());
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlRoute, ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& p) { return std::string(sqltest::backendName(p.param)); });

// A wrong password: unreadable, and neither the outcome nor the debug
// output shows the password given.
TEST(SqlRoutePostgresql, AWrongPasswordIsUnreadableAndNeverShown) {
  REQUIRE_PG(Backend::Postgresql);
  const std::string secret = "Secreto;42";
  for (const std::string& connect :
       {sqltest::pgConnect("quorel", "Secreto42xyz"), sqltest::pgConnect("quorel", "{" + secret + "}")}) {
    testing::internal::CaptureStderr();
    quorel::ArticleLookup lookup({"", "", "DBFCDX", connect});
    lookup.Open();
    const quorel::LookupResult r = lookup.CodigoBuscar("A1");
    const std::string debug = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.outcome, quorel::LookupOutcome::TablesUnavailable);
    const std::string shown = kit::TOSTRING(r.error.DESCRIPTION) + kit::TOSTRING(r.error.OPERATION) + debug;
    EXPECT_EQ(shown.find("Secreto"), std::string::npos) << shown;
    EXPECT_NE(shown.find("authentication failed"), std::string::npos) << shown;
  }
  // quorel-lookup's error line neither.
  ScratchDir scratch("sqlpwd");
  const auto run = sqltest::shell(quote(sqltest::lookupTool()) + " --connect " +
                                      quote(sqltest::pgConnect("quorel", "Secreto42xyz")) + " A1",
                                  scratch);
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.out.find("\"error\""), std::string::npos);
  EXPECT_EQ((run.out + run.err).find("Secreto"), std::string::npos) << run.out << run.err;
}

// A lookup the server takes too long over ends within the query time-out
// as unreadable tables (the view sleeps ten minutes a row).
TEST(SqlRoutePostgresql, ALookupThatHangsIsCutShort) {
  REQUIRE_PG(Backend::Postgresql);
  ScratchDir scratch("sqlslow");
  const sqltest::Database db = sqltest::newDatabase(Backend::Postgresql, scratch, "slow");
  sqltest::execute(db,
                   "CREATE TABLE articulo_t (codigo varchar(15), descrip varchar(40), unimedida varchar(6), "
                   "existencia numeric, precio1 numeric, precio2 numeric, precio3 numeric, precio4 numeric, "
                   "precio5 numeric, preciomin numeric, impuesto numeric, foto varchar(40));\n"
                   "INSERT INTO articulo_t (codigo) VALUES ('A1');\n"
                   "CREATE FUNCTION lenta() RETURNS boolean AS 'SELECT pg_sleep(600) IS NULL' LANGUAGE sql;\n"
                   "CREATE VIEW articulo AS SELECT * FROM articulo_t WHERE lenta();\n"
                   "CREATE TABLE artsinnm (sinonimo varchar(15), codigo varchar(15));\n"
                   "CREATE TABLE params (preciovta numeric);\n",
                   scratch);
  quorel::ArticleLookup lookup({"", "", "DBFCDX", db.connect});
  lookup.Open();
  const quorel::LookupResult r = lookup.CodigoBuscar("A1");
  EXPECT_EQ(r.outcome, quorel::LookupOutcome::TablesUnavailable);
  EXPECT_NE(kit::TOSTRING(r.error.DESCRIPTION).find("timeout"), std::string::npos)
      << kit::TOSTRING(r.error.DESCRIPTION);
}

TEST(MaskPassword, HidesThePasswordOfAConnectionText) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"DRIVER=X;UID=a;PWD=secret;Port=1", "DRIVER=X;UID=a;PWD=****;Port=1"},
      {"driver=x;pwd={se;cr}}et};uid=a", "driver=x;pwd=****;uid=a"},
      {"Password=abc", "Password=****"},
      {"DRIVER=SQLite3;Database=/tmp/a.db", "DRIVER=SQLite3;Database=/tmp/a.db"},
      {"no key here", "no key here"},
  };
  for (const auto& c : cases) EXPECT_EQ(quorel::MaskPassword(c.in), c.out) << c.in;
}

}  // namespace
