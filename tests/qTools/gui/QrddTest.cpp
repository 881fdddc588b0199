// Which driver the settings choose, where QDBUSE sends a table name, how
// QNETUSE reports a table that does not open, and the file extensions.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/LogDebug.h"
#include "tests/qTools/gui/StopMessages.h"
#include "tests/support/RddSupport.h"
#include "qTools/Source/qRDD.h"

using rdd_test::Owner;
using rdd_test::ScopedAppData;
using rdd_test::StopMessages;

namespace {

// The one stop message QRDD shows when the settings name no driver it knows.
constexpr const char* kStop = "No se ha definido Tipo de Servidor de Archivos";

}  // namespace

// With RDD missing the driver is DBFCDX. For "ADS", only the exact uppercase ADS_RDD values
// "_ADTCDX_" and "_ADTADI_" choose their own drivers, and any other value gives ADSCDX. Firebird
// matches in any case. Every other family must match exactly, blanks included. A non-text, empty
// or unknown family gives "" and a stop.
TEST(QRDD, DecisionTable) {
  struct Case {
    std::optional<kit::Value> rdd;
    std::optional<kit::Value> adsRdd;
    const char* driver;  // "" when unknown (stop message)
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "DBFCDX"},
      {kit::Value("ADS"), std::nullopt, "ADSCDX"},
      {kit::Value("ADS"), kit::Value("_DBFCDX_"), "ADSCDX"},
      {kit::Value("ADS"), kit::Value("_ADTCDX_"), "ADTCDX"},
      {kit::Value("ADS"), kit::Value("_ADTADI_"), "ADTADI"},
      {kit::Value("ADS"), kit::Value("_adtadi_"), "ADSCDX"},
      {kit::Value("ADS"), kit::Value("OTRO"), "ADSCDX"},
      {kit::Value("ADS"), kit::Value(3), "ADSCDX"},
      {kit::Value("DBFCDX"), kit::Value("_ADTADI_"), "DBFCDX"},
      {kit::Value("SQL"), std::nullopt, "SQL"},
      {kit::Value("MySQL"), std::nullopt, "MySQL"},
      {kit::Value("FIREBIRD"), std::nullopt, "Firebird"},
      {kit::Value("firebird"), std::nullopt, "Firebird"},
      {kit::Value("FireBird"), std::nullopt, "Firebird"},
      // Exact comparisons everywhere else.
      {kit::Value("mysql"), std::nullopt, ""},
      {kit::Value("MYSQL"), std::nullopt, ""},
      {kit::Value("sql"), std::nullopt, ""},
      {kit::Value("dbfcdx"), std::nullopt, ""},
      {kit::Value("DBFCDX "), std::nullopt, ""},
      {kit::Value("ads"), std::nullopt, ""},
      {kit::Value(" FIREBIRD"), std::nullopt, ""},
      {kit::Value("Oracle"), std::nullopt, ""},
      {kit::Value(""), std::nullopt, ""},
      {kit::Value(7), std::nullopt, ""},
      {kit::Value(), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // cDriver empty and cDriver missing decide alike.
    for (const bool driverMember : {true, false}) {
      SCOPED_TRACE(std::string("RDD ") + (c.rdd ? kit::TOSTRING(*c.rdd) : "(missing)") +
                   ", ADS_RDD " + (c.adsRdd ? kit::TOSTRING(*c.adsRdd) : "(missing)") +
                   (driverMember ? ", cDriver \"\"" : ", no cDriver"));
      // Fresh settings for each run, so a driver kept by one run cannot leak into the next.
      ScopedAppData app;
      if (driverMember) app.data.AddData("cDriver", kit::Value(""));
      if (c.rdd) app.data.AddData("RDD", *c.rdd);
      if (c.adsRdd) app.data.AddData("ADS_RDD", *c.adsRdd);
      // Collects the stop messages shown while it lives, so the test can count them.
      StopMessages stops;
      EXPECT_EQ(qtools::QRDD(), c.driver);
      const bool known = std::string(c.driver) != "";
      EXPECT_EQ(stops.shown, known ? std::vector<std::string>{} : std::vector<std::string>{kStop});
      if (known) {
        // The answer is kept: a changed family no longer matters.
        EXPECT_EQ(app.data.get("cDriver").asText(), c.driver);
        // RDD is set when the case supplied it and added otherwise. "Oracle" alone would be
        // unknown, so the unchanged second answer comes from cDriver.
        if (app.data.IsData("RDD"))
          app.data.SetData("RDD", kit::Value("Oracle"));
        else
          app.data.AddData("RDD", kit::Value("Oracle"));
        EXPECT_EQ(qtools::QRDD(), c.driver);
        EXPECT_TRUE(stops.shown.empty());
      } else {
        // Nothing is kept, so every call decides (and complains) again.
        EXPECT_EQ(qtools::QRDD(), "");
        EXPECT_EQ(stops.shown.size(), 2u);
      }
    }
  }
}

TEST(QRDD, DriverAlreadySetIsReturnedAsIs) {
  // A non-empty cDriver is returned even when it is not a known driver name. The bad RDD is never
  // looked at, so no stop appears.
  for (const char* driver : {"DBFCDX", "ADTADI", "Firebird", "anything"}) {
    ScopedAppData app;
    app.data.AddData("cDriver", kit::Value(driver));
    app.data.AddData("RDD", kit::Value("no such family"));
    StopMessages stops;
    EXPECT_EQ(qtools::QRDD(), driver);
    EXPECT_TRUE(stops.shown.empty());
  }
}

TEST(QDBUSE, RoutesByDriver) {
  struct Case {
    const char* rdd;
    bool sql;
  };
  // The SQL drivers become a query that fetches the columns and no rows; the
  // table name goes in unchanged (blanks and all).
  for (const Case c : {Case{"SQL", true}, Case{"MySQL", true}, Case{"firebird", true},
                       Case{"ADS", false}}) {
    SCOPED_TRACE(c.rdd);
    ScopedAppData app;
    app.data.AddData("cDriver", kit::Value(""));
    app.data.AddData("RDD", kit::Value(c.rdd));
    StopMessages stops;
    kit::DebugLines log;
    Owner owner;
    const auto made = qtools::QDBUSE(&owner, "Articulo  ");
    EXPECT_TRUE(stops.shown.empty());
    if (c.sql) {
      const auto query = std::dynamic_pointer_cast<kit::TSqlQuery>(made);
      ASSERT_TRUE(query);
      // "Articulo" keeps its two trailing blanks, and with the space before LIMIT that makes three
      // blanks before the keyword.
      EXPECT_EQ(query->cSelect, "SELECT  *  FROM Articulo   LIMIT 0 ");
      EXPECT_FALSE(query->lOpen());
      EXPECT_EQ(query->oOwner(), &owner);
    } else {
      // The "ADS" family takes the table route, which makes nothing unless
      // RDD is "DBFCDX"; that is no failure, so nothing is logged.
      EXPECT_FALSE(made);
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

// In one call an unknown family gives two stop messages, nothing in the debug output and no stored
// driver.
TEST(QDBUSE, UnknownFamilyComplainsTwiceThenTakesTheTableRoute) {
  ScopedAppData app;
  app.data.AddData("cDriver", kit::Value(""));
  app.data.AddData("RDD", kit::Value("Oracle"));
  StopMessages stops;
  kit::DebugLines log;
  Owner owner;
  const auto source = std::make_shared<kit::TCdxDataSource>(&owner);
  source->cConnect = testing_support::ScratchDir("qdbuse").folder();
  EXPECT_FALSE(qtools::QDBUSE(&owner, "Articulo", std::nullopt, source, true));
  EXPECT_EQ(stops.shown, (std::vector<std::string>{kStop, kStop}));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(app.data.get("cDriver").asText(), "");
}

TEST(QDBUSE, KioskSettingsOpenTheTable) {
  ScopedAppData app;
  // RDD is left unknown on purpose; cDriver already decides the driver.
  app.data.AddData("RDD", kit::Value("Oracle"));  // not read: cDriver is set
  app.data.AddData("cDriver", kit::Value("DBFCDX"));
  StopMessages stops;
  Owner owner;
  const auto source = qtools::CDX_DATASOURCE(&owner, rdd_test::shopDir().string() + "/");
  // The table route then wants RDD "DBFCDX" itself.
  EXPECT_FALSE(qtools::QDBUSE(&owner, "Articulo", std::nullopt, source, true));
  app.data.SetData("RDD", kit::Value("DBFCDX"));
  // Once RDD is "DBFCDX" the table opens shared, with process "GENERAL", without displaying
  // errors, and holding 30 records.
  const auto table = std::dynamic_pointer_cast<kit::TDbfDataSet>(
      qtools::QDBUSE(&owner, "Articulo", std::nullopt, source, true));
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->lOpen);
  EXPECT_TRUE(table->lShared);
  EXPECT_EQ(table->cProcess, "GENERAL");
  EXPECT_FALSE(table->lDisplayErrors);
  EXPECT_EQ(table->RecCount(), 30u);
  EXPECT_TRUE(stops.shown.empty());
}

TEST(QNETUSE, DefaultsAndTrailingBlanks) {
  ScopedAppData app;
  app.data.AddData("RDD", kit::Value("DBFCDX"));
  Owner owner;
  const auto source = qtools::CDX_DATASOURCE(&owner, rdd_test::shopDir().string() + "/");
  kit::DebugLines log;

  // Not opened unless asked; shared unless told.
  auto table = qtools::QNETUSE(&owner, "Params", std::nullopt, source);
  ASSERT_TRUE(table);
  EXPECT_FALSE(table->lOpen);
  EXPECT_TRUE(table->lShared);
  EXPECT_EQ(table->oDataSource, source);

  // Trailing blanks are dropped from the name the table is opened by.
  table = qtools::QNETUSE(&owner, "ArtSinnm   ", std::nullopt, source, true);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->lOpen);
  // The stored name loses the trailing blanks, and the table opens with its 5 records.
  EXPECT_EQ(table->cName, "ArtSinnm");
  EXPECT_EQ(table->RecCount(), 5u);

  // Without a data source the settings' one is used.
  app.data.AddData("oDataSource", kit::Value(std::static_pointer_cast<kit::Object>(source)));
  // A null data source falls back to the one stored under oDataSource in the settings.
  table = qtools::QNETUSE(&owner, "Params", std::nullopt, nullptr, true);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->oDataSource, source);
  EXPECT_TRUE(table->lOpen);
  EXPECT_TRUE(log.lines().empty());
}

TEST(QNETUSE, NoDataSourceAtAllGivesAClosedDataset) {
  ScopedAppData app;
  app.data.AddData("RDD", kit::Value("DBFCDX"));
  Owner owner;
  kit::DebugLines log;
  // Even with no data source from either place, a dataset is returned; it stays closed and nothing
  // is logged.
  const auto table = qtools::QNETUSE(&owner, "Articulo", std::nullopt, nullptr, true);
  ASSERT_TRUE(table);
  EXPECT_FALSE(table->lOpen);
  EXPECT_TRUE(log.lines().empty());
}

TEST(QNETUSE, FailureGoesToTheDebugOutputInSixLines) {
  ScopedAppData app;
  app.data.AddData("RDD", kit::Value("DBFCDX"));
  testing_support::ScratchDir dir("qnetuse");
  Owner owner;
  const auto source = qtools::CDX_DATASOURCE(&owner, dir.folder());
  kit::DebugLines log;
  // The name keeps its blanks in the first line.
  EXPECT_FALSE(qtools::QNETUSE(&owner, "Articulo  ", std::nullopt, source, true));
  const kit::Error& e = source->oError();
  ASSERT_NE(e.GENCODE, 0) << "the data source records the failure";
  // The first line is the message, two blanks, the connection folder, a blank and the name. It is
  // followed by the error's description, general code, OS code, sub code and operation, each after
  // a leading blank.
  const std::vector<std::string> expected = {
      " No se Pudo Abrir Archivo de Datos  " + dir.folder() + " Articulo  ",
      " " + kit::TOSTRING(e.DESCRIPTION),
      " " + std::to_string(e.GENCODE),
      " " + std::to_string(e.OSCODE),
      " " + std::to_string(e.SUBCODE),
      " " + kit::TOSTRING(e.OPERATION),
  };
  EXPECT_EQ(log.lines(), expected);
  EXPECT_EQ(e.GENCODE, kit::EG_OPEN);
  EXPECT_FALSE(kit::TOSTRING(e.DESCRIPTION).empty());
}

TEST(QNETUSE, ExclusiveOpeningFailsWhileTheTableIsInUse) {
  ScopedAppData app;
  app.data.AddData("RDD", kit::Value("DBFCDX"));
  Owner owner;
  const auto source = qtools::CDX_DATASOURCE(&owner, rdd_test::shopDir().string() + "/");
  const auto shared = qtools::QNETUSE(&owner, "Articulo", std::nullopt, source, true);
  ASSERT_TRUE(shared && shared->lOpen);
  kit::DebugLines log;
  // Passing false asks for an exclusive opening, and it fails while the shared one holds the
  // table.
  EXPECT_FALSE(qtools::QNETUSE(&owner, "Articulo", false, source, true));
  ASSERT_EQ(log.lines().size(), 6u);
  // The folder keeps the trailing slash it was given, so the first line reads "/ Articulo".
  EXPECT_EQ(log.lines()[0],
            " No se Pudo Abrir Archivo de Datos  " + rdd_test::shopDir().string() + "/ Articulo");
  // The table in use is not disturbed.
  EXPECT_TRUE(shared->lOpen);
  EXPECT_EQ(shared->RecCount(), 30u);
}

TEST(QNETUSE, DataSourceOfAnotherKindIsAFailure) {
  ScopedAppData app;
  app.data.AddData("RDD", kit::Value("DBFCDX"));
  Owner owner;
  auto odbc = std::make_shared<kit::TOdbcDataSource>(&owner);
  odbc->cConnect = "DRIVER=SQLite3;Database=/nonexistent/x.db";
  kit::DebugLines log;
  // An ODBC source fails in the same six-line way. Its connection string stands where the folder
  // would, and the general code is EG_ARG.
  EXPECT_FALSE(qtools::QNETUSE(&owner, "Articulo", std::nullopt, odbc, true));
  ASSERT_EQ(log.lines().size(), 6u);
  EXPECT_EQ(log.lines()[0],
            " No se Pudo Abrir Archivo de Datos  DRIVER=SQLite3;Database=/nonexistent/x.db Articulo");
  EXPECT_EQ(log.lines()[2], " " + std::to_string(kit::EG_ARG));
}

TEST(QNETUSE, OnlyTheDbfcdxFamilyMakesDatasets) {
  // Only the exact family "DBFCDX" makes datasets. Other families, a lowercase spelling and the
  // empty string all return null with nothing logged.
  for (const char* rdd : {"ADS", "SQL", "dbfcdx", ""}) {
    ScopedAppData app;
    app.data.AddData("RDD", kit::Value(rdd));
    Owner owner;
    const auto source = qtools::CDX_DATASOURCE(&owner, rdd_test::shopDir().string() + "/");
    kit::DebugLines log;
    EXPECT_FALSE(qtools::QNETUSE(&owner, "Articulo", std::nullopt, source, true)) << rdd;
    EXPECT_TRUE(log.lines().empty());
  }
  ScopedAppData noRdd;
  Owner owner;
  // With no settings and no data source the result is also null.
  EXPECT_FALSE(qtools::QNETUSE(&owner, "Articulo"));
}

TEST(CDX_DATASOURCE, FolderFromTheArgumentOrTheSettings) {
  ScopedAppData app;
  app.data.AddData("DIR_Datos", kit::Value("/srv/bodegrix/datos/"));
  Owner owner;
  // With no folder argument the folder comes from the DIR_Datos setting. The new source has a
  // timeout of 0, is created, and is owned by the given owner.
  auto source = qtools::CDX_DATASOURCE(&owner);
  EXPECT_EQ(source->cConnect, "/srv/bodegrix/datos/");
  EXPECT_EQ(source->nTimeOut, 0);
  EXPECT_TRUE(source->lCreated());
  EXPECT_EQ(source->oOwner(), &owner);

  source = qtools::CDX_DATASOURCE(&owner, std::string("/otra/carpeta/"));
  EXPECT_EQ(source->cConnect, "/otra/carpeta/");

  ScopedAppData none;  // no data folder setting at all: an empty folder
  // With neither an argument nor the setting, the folder is empty.
  EXPECT_EQ(qtools::CDX_DATASOURCE(&owner)->cConnect, "");
}

TEST(QDBFILEEXT, ExtensionsByAdsSubKind) {
  struct Case {
    std::optional<kit::Value> adsRdd;
    const char* table;
    const char* index;
  };
  // Only the exact value "_ADTADI_" switches to .adt and .adi. "_ADTCDX_" keeps .dbf and .cdx even
  // though it chooses a different driver, and any other text or number keeps them too.
  const Case cases[] = {
      {std::nullopt, ".dbf", ".cdx"},
      {kit::Value("_DBFCDX_"), ".dbf", ".cdx"},
      {kit::Value("_ADTADI_"), ".adt", ".adi"},
      {kit::Value("_ADTCDX_"), ".dbf", ".cdx"},
      {kit::Value("_adtadi_"), ".dbf", ".cdx"},
      {kit::Value(""), ".dbf", ".cdx"},
      {kit::Value(1), ".dbf", ".cdx"},
  };
  for (const Case& c : cases) {
    // Fresh settings per case, with ADS_RDD added only when the case gives one.
    ScopedAppData app;
    if (c.adsRdd) app.data.AddData("ADS_RDD", *c.adsRdd);
    EXPECT_EQ(qtools::QDBFILEEXT(), c.table);
    EXPECT_EQ(qtools::QIDXEXT(), c.index);
  }
}
