// The SQL route on a real database: an SQLite file made through the SQLite
// ODBC driver, reached through Qt's ODBC driver.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/RddSupport.h"
#include "qTools/Source/qRDD.h"

using rdd_test::Owner;
using rdd_test::ScopedAppData;

namespace {

// Each test gets its own scratch folder, settings and owner; SetUp points the settings at an
// SQLite file in that folder, opens an ODBC data source on it and leaves the Articulo table with
// two rows, the second with a NULL description.
class SqlRoute : public ::testing::Test {
 protected:
  // The three settings are added before ODBC_DATASOURCE runs because the data source takes its
  // connect text from OSQLDRIVER; ConnectionFailuresAreRaised shows it raising when that setting
  // is missing or names an unknown driver.
  void SetUp() override {
    // The database file does not have to exist beforehand: connecting creates it, as the first
    // test checks.
    connect = "DRIVER=SQLite3;Database=" + dir.file("tienda.db");
    app.data.AddData("RDD", kit::Value("SQL"));
    app.data.AddData("cDriver", kit::Value(""));
    // OSQLDRIVER holds a QSqlConnectText object rather than the bare text; a plain text value in
    // that setting makes ADO_DATASOURCE raise.
    app.data.AddData("OSQLDRIVER", kit::Value(std::static_pointer_cast<kit::Object>(
                                       std::make_shared<qtools::QSqlConnectText>(connect))));
    source = qtools::ODBC_DATASOURCE(&owner);
    source->Execute(
        "CREATE TABLE Articulo (CODIGO VARCHAR(15), DESCRIP VARCHAR(40), PRECIO1 NUMERIC(12,2))");
    // Texts go in as Windows-1252 bytes and come back the same.
    source->Execute("INSERT INTO Articulo VALUES ('7501000111206', 'Jam\xF3n de pavo', 45.9)");
    // The NULL lets tests read a nil value from a real row.
    source->Execute("INSERT INTO Articulo VALUES ('A1', NULL, 100)");
  }

  // Counts rows through a new query each call, so the answer reflects the table as it stands; the
  // refusal test uses it to show no refused name reached the database.
  long long rowsInArticulo() {
    kit::TSqlQuery count(&owner);
    count.oDataSource = source;
    count.cSelect = "SELECT COUNT(*) AS N FROM Articulo";
    // The data source and statement are set before Create and SetOpen(true), the order every query
    // in this file follows; Get then reads the single result row.
    count.Create(&owner);
    count.SetOpen(true);
    return static_cast<long long>(count.Get("N").asNumber());
  }

  // Members are built in this order and destroyed in reverse, so the data source is released first
  // and the settings and scratch folder outlive everything that uses them.
  testing_support::ScratchDir dir{"sql"};
  ScopedAppData app;
  Owner owner;
  std::string connect;
  std::shared_ptr<kit::TOdbcDataSource> source;
};

}  // namespace

TEST_F(SqlRoute, OdbcDataSourceMakesARealDatabaseFile) {
  EXPECT_TRUE(source->lCreated());
  EXPECT_TRUE(source->Connected());
  EXPECT_EQ(source->cConnect, connect);
  EXPECT_EQ(source->oOwner(), &owner);
  EXPECT_TRUE(std::filesystem::exists(dir.file("tienda.db")));
  EXPECT_GT(std::filesystem::file_size(dir.file("tienda.db")), 0u);
}

TEST_F(SqlRoute, QdbuseOpensTheColumnsWithoutRows) {
  // With its last argument true, QDBUSE opens only the table's columns: the expected statement
  // ends in LIMIT 0, so no rows come back.
  const auto made = qtools::QDBUSE(&owner, "Articulo", std::nullopt, source, true);
  const auto query = std::dynamic_pointer_cast<kit::TSqlQuery>(made);
  ASSERT_TRUE(query);
  // Compared to the exact text, including the doubled spaces and the trailing blank, so any change
  // in how the statement is put together breaks this check.
  EXPECT_EQ(query->cSelect, "SELECT  *  FROM Articulo LIMIT 0 ");
  EXPECT_TRUE(query->lOpen());
  EXPECT_EQ(query->ColumnNames(), (std::vector<std::string>{"CODIGO", "DESCRIP", "PRECIO1"}));
  EXPECT_EQ(query->RowCount(), 0u);
  EXPECT_TRUE(query->Eof());
  // A lower-case column name finds DESCRIP, and with no current row its value reads as nil; an
  // unknown name raises instead.
  EXPECT_TRUE(query->Get("descrip").isNil());
  EXPECT_THROW(query->Get("NOEXISTE"), kit::Error);
}

TEST_F(SqlRoute, QuerySeesRowsAndValues) {
  kit::TSqlQuery query(&owner);
  query.oDataSource = source;
  // ORDER BY puts the digit-led code before "A1", so the first row is the one with the description
  // and price.
  query.cSelect = "SELECT CODIGO, DESCRIP, PRECIO1 FROM Articulo ORDER BY CODIGO";
  query.Create(&owner);
  query.SetOpen(true);
  ASSERT_EQ(query.RowCount(), 2u);
  EXPECT_EQ(query.Get("CODIGO").asText(), "7501000111206");
  EXPECT_EQ(query.Get("DESCRIP").asText(), "Jam\xF3n de pavo");
  EXPECT_DOUBLE_EQ(query.Get("PRECIO1").asNumber(), 45.9);
  // Skip moves to the next row; a second Skip past the last row leaves the query at Eof.
  query.Skip();
  EXPECT_EQ(query.Get("CODIGO").asText(), "A1");
  EXPECT_TRUE(query.Get("DESCRIP").isNil());
  query.Skip();
  EXPECT_TRUE(query.Eof());
  // Closing the query also drops its rows, so RowCount falls back to 0.
  query.SetOpen(false);
  EXPECT_FALSE(query.lOpen());
  EXPECT_EQ(query.RowCount(), 0u);
}

TEST_F(SqlRoute, QuotedAndQualifiedNamesRun) {
  // Double quotes, brackets, backticks, a schema prefix and surrounding blanks are each taken as
  // one table name and put into the statement unchanged.
  for (const char* name : {"\"Articulo\"", "main.Articulo", "[Articulo]", "`Articulo`",
                           "main.\"Articulo\"", "  Articulo  "}) {
    SCOPED_TRACE(name);
    const auto query = qtools::QSQLUSE(&owner, name, source, true);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->cSelect, std::string("SELECT  *  FROM ") + name + " LIMIT 0 ");
    EXPECT_EQ(query->ColumnNames().size(), 3u);
  }
}

// Each name below would end the statement, add a clause or a comment, leave a quote or bracket
// unbalanced, carry a control character, give three parts or an empty part, or give no name at
// all.
TEST_F(SqlRoute, TableNamesThatWouldChangeTheStatementAreRefused) {
  const char* names[] = {
      "Articulo; DROP TABLE Articulo",
      "Articulo;DROP TABLE Articulo --",
      "Articulo --",
      "Articulo/*",
      "Articulo WHERE 1=1",
      "Articulo UNION SELECT 1,2,3",
      "(SELECT * FROM Articulo)",
      "Articulo\n",
      "Articulo\t",
      "x'y",
      "\"Articulo",
      "\"Art\"\"x\"",
      "\"Articulo\"; DELETE FROM Articulo; --",
      "[Articulo]]",
      "a.b.c",
      ".Articulo",
      "Articulo.",
      "",
      "   ",
      "*",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    bool refused = false;
    try {
      qtools::QSQLUSE(&owner, name, source, true);
    } catch (const kit::Error& e) {
      refused = true;
      EXPECT_EQ(e.GENCODE, kit::EG_ARG);
      EXPECT_EQ(kit::TOSTRING(e.OPERATION), "QSQLUSE");
      ASSERT_TRUE(e.ARGS.isArray());
      // kit arrays count from 1, so element 1 is the first argument, the refused name itself.
      EXPECT_EQ(e.ARGS.asArray()[1].asText(), name);
    }
    EXPECT_TRUE(refused);
    // QSQLTABLENAMEOK gives the same verdict without building a query, so a name can be checked
    // before any statement is made.
    EXPECT_FALSE(qtools::QSQLTABLENAMEOK(name));
  }
  // Nothing reached the database.
  EXPECT_EQ(rowsInArticulo(), 2);
  // QDBUSE refuses the same way (a raised failure, not a quiet nothing).
  EXPECT_THROW(qtools::QDBUSE(&owner, "Articulo; DROP TABLE Articulo", std::nullopt, source, true),
               kit::Error);
  EXPECT_EQ(rowsInArticulo(), 2);
}

// Bytes above 127 are not refused as a group: two names with such bytes pass while the
// multiplication sign fails, so the check judges each byte.
TEST_F(SqlRoute, AccentedNamesAreNames) {
  EXPECT_TRUE(qtools::QSQLTABLENAMEOK("Art\xED" "culo"));
  EXPECT_TRUE(qtools::QSQLTABLENAMEOK("A\xD1O_2024"));
  EXPECT_FALSE(qtools::QSQLTABLENAMEOK("A\xD7" "B"));  // the multiplication sign
}

TEST_F(SqlRoute, QuerySurfacesFailures) {
  // A table that does not exist: the driver's complaint is raised.
  EXPECT_THROW(qtools::QSQLUSE(&owner, "NoExiste", source, true), kit::Error);
  // No data source, or one of another kind.
  kit::TSqlQuery query(&owner);
  // This query never gets a data source, so opening it must raise rather than run the statement
  // anywhere.
  query.cSelect = "SELECT 1";
  query.Create(&owner);
  EXPECT_THROW(query.SetOpen(true), kit::Error);
  // A CDX data source is of another kind and is refused just the same.
  query.oDataSource = std::make_shared<kit::TCdxDataSource>(&owner);
  EXPECT_THROW(query.SetOpen(true), kit::Error);
  // A data source that is not connected.
  auto idle = std::make_shared<kit::TOdbcDataSource>(&owner);
  // The idle source has the right connect text but was never connected; SetOpen does not connect
  // it and raises.
  idle->cConnect = connect;
  query.oDataSource = idle;
  EXPECT_THROW(query.SetOpen(true), kit::Error);
  EXPECT_FALSE(query.lOpen());
  // The settings' data source is the default.
  app.data.AddData("oDataSource", kit::Value(std::static_pointer_cast<kit::Object>(source)));
  // Passing nullptr makes QSQLUSE take the oDataSource setting added just above.
  const auto byDefault = qtools::QSQLUSE(&owner, "Articulo", nullptr, true);
  EXPECT_EQ(byDefault->oDataSource, source);
  EXPECT_TRUE(byDefault->lOpen());
}

TEST_F(SqlRoute, AdoDataSourceConnectsThroughOdbc) {
  // SetData replaces the OSQLDRIVER that SetUp added; the ADO connect text is the ODBC one with
  // the provider prefix in front.
  app.data.SetData("OSQLDRIVER", kit::Value(std::static_pointer_cast<kit::Object>(
                                     std::make_shared<qtools::QSqlConnectText>(
                                         "Provider=MSDASQL;" + connect))));
  const auto ado = qtools::ADO_DATASOURCE(&owner);
  EXPECT_TRUE(ado->lConnected());
  EXPECT_EQ(ado->cConnect, "Provider=MSDASQL;" + connect);
  EXPECT_EQ(ado->oOwner(), &owner);
  const auto query = qtools::QSQLUSE(&owner, "Articulo", ado, true);
  EXPECT_EQ(query->ColumnNames().size(), 3u);
  // Once the ADO source is disconnected, reopening a query made on it raises.
  ado->SetConnected(false);
  EXPECT_FALSE(ado->lConnected());
  EXPECT_THROW(query->SetOpen(true), kit::Error);
}

TEST_F(SqlRoute, ConnectionFailuresAreRaised) {
  app.data.SetData("OSQLDRIVER", kit::Value(std::static_pointer_cast<kit::Object>(
                                     std::make_shared<qtools::QSqlConnectText>(
                                         "DRIVER=NoSuchDriver;Database=x"))));
  try {
    qtools::ODBC_DATASOURCE(&owner);
    FAIL() << "no failure raised";
  } catch (const kit::Error& e) {
    // An unknown driver is reported as an open failure with a non-empty description.
    EXPECT_EQ(e.GENCODE, kit::EG_OPEN);
    EXPECT_FALSE(kit::TOSTRING(e.DESCRIPTION).empty());
  }
  EXPECT_THROW(qtools::ADO_DATASOURCE(&owner), kit::Error);

  // No OSQLDRIVER, or one without Connect.
  ScopedAppData bare;
  EXPECT_THROW(qtools::ODBC_DATASOURCE(&owner), kit::Error);
  // With the second, empty set of settings in scope, a plain text OSQLDRIVER gives ADO_DATASOURCE
  // no Connect to call, and it raises.
  bare.data.AddData("OSQLDRIVER", kit::Value("DRIVER=SQLite3"));
  EXPECT_THROW(qtools::ADO_DATASOURCE(&owner), kit::Error);
}
