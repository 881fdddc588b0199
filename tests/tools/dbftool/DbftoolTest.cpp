// dbftool run as a separate process, as the people who look after a shop's
// data run it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <sstream>

#include "tests/platform/table/TableBuilder.h"
#include "tests/platform/table/TableTestSupport.h"

using tabletest::runCommand;

namespace {

std::string quote(const std::string& s) { return "'" + s + "'"; }

std::vector<QJsonObject> jsonLines(const std::string& out) {
  std::vector<QJsonObject> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  return lines;
}

int lineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

TEST(Dbftool, InfoDescribesTheTable) {
  testing_support::ScratchDir dir("tool");
  const auto r = runCommand(quote(tabletest::dbftoolPath()) + " info " +
                                quote(tabletest::shopTable("Articulo") + ".dbf"),
                            dir.str());
  ASSERT_EQ(r.status, 0) << r.err;
  const QJsonObject info = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(info["version"].toString(), "0xF5");
  EXPECT_EQ(info["recordCount"].toInt(), 30);
  EXPECT_EQ(info["codePage"].toString(), "CP1252");
  EXPECT_EQ(info["codePageMark"].toInt(), 3);
  const QJsonArray fields = info["fields"].toArray();
  ASSERT_EQ(fields.size(), 17);
  EXPECT_EQ(fields[3].toObject()["name"].toString(), "EXISTENCIA");
  EXPECT_EQ(fields[3].toObject()["type"].toString(), "N");
  EXPECT_EQ(fields[3].toObject()["length"].toInt(), 14);
  EXPECT_EQ(fields[3].toObject()["decimals"].toInt(), 3);
  const QJsonArray tags = info["tags"].toArray();
  ASSERT_EQ(tags.size(), 5);
  EXPECT_EQ(tags[0].toObject()["name"].toString(), "ALTA");
  EXPECT_TRUE(tags[0].toObject()["descending"].toBool());
  EXPECT_EQ(tags[2].toObject()["key"].toString(), "Upper(DESCRIP)");
  EXPECT_EQ(tags[2].toObject()["for"].toString(), "");
  EXPECT_FALSE(tags[2].toObject()["unique"].toBool());
}

TEST(Dbftool, KeysListTheTagAsTheOtherRuntimeDoes) {
  REQUIRE_FIXTURES();
  testing_support::ScratchDir dir("tool");
  for (const auto& [table, keys] :
       {std::pair<const char*, const char*>{"shop-basic/Articulo.dbf", "shop-basic/keys/Articulo.json"},
        {"vfp/Northwind/orderdetails.dbf", "vfp/keys/Northwind-orderdetails.json"}}) {
    for (const auto& tag : tabletest::loadKeys(tabletest::fixture(keys))) {
      SCOPED_TRACE(std::string(table) + " " + tag.name);
      const auto r = runCommand(quote(tabletest::dbftoolPath()) + " keys " + quote(tabletest::fixture(table)) +
                                    " " + tag.name,
                                dir.str());
      ASSERT_EQ(r.status, 0) << r.err;
      const auto lines = jsonLines(r.out);
      ASSERT_EQ(lines.size(), tag.entries.size());
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i]["recno"].toInt(), static_cast<int>(tag.entries[i].first)) << i;
        const QJsonValue& want = tag.entries[i].second;
        if (want.isDouble())
          EXPECT_NEAR(lines[i]["key"].toDouble(), want.toDouble(), 1e-9) << i;
        else
          EXPECT_EQ(lines[i]["key"], want) << i;
      }
    }
  }
}

TEST(Dbftool, SeekShowsTheRecordItStandsOn) {
  testing_support::ScratchDir dir("tool");
  const std::string tool = quote(tabletest::dbftoolPath());
  const std::string articulo = quote(tabletest::shopTable("Articulo") + ".dbf");

  auto r = runCommand(tool + " seek " + articulo + " Codigo 7501000111206", dir.str());
  ASSERT_EQ(r.status, 0) << r.err;
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_TRUE(o["found"].toBool());
  EXPECT_EQ(o["recno"].toInt(), 2);
  EXPECT_EQ(o["record"].toObject()["DESCRIP"].toString(), QString::fromUtf8("Jamón de pavo rebanado 250 g"));
  EXPECT_EQ(o["record"].toObject()["EXISTENCIA"].toDouble(), 1234.5);
  EXPECT_EQ(o["record"].toObject()["FECHAALTA"].toString(), "20240303");
  EXPECT_TRUE(o["record"].toObject()["ACTIVO"].toBool());

  r = runCommand(tool + " seek " + articulo + " CODIGO 7500000000099", dir.str());  // deleted
  o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_FALSE(o["found"].toBool());
  EXPECT_TRUE(o["recno"].isNull());
  EXPECT_TRUE(o["record"].isNull());

  r = runCommand(tool + " seek " + articulo + " CODIGO 75000 --soft", dir.str());
  o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_TRUE(o["found"].toBool()) << "a partial key matches by its leading characters";
  EXPECT_EQ(o["recno"].toInt(), 11);

  r = runCommand(tool + " seek " + articulo + " existencia 3.25", dir.str());
  o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(o["recno"].toInt(), 6);
  r = runCommand(tool + " seek " + articulo + " ALTA 20240404", dir.str());
  o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(o["recno"].toInt(), 3);

  // UTF-8 on the command line, the table's code page inside.
  r = runCommand(tool + " seek " + articulo + " DESCRIP " + quote("PIñA"), dir.str());
  o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(o["recno"].toInt(), 3);
}

TEST(Dbftool, FailuresAreOneLineAndANonZeroStatus) {
  testing_support::ScratchDir dir("tool");
  const std::string tool = quote(tabletest::dbftoolPath());
  tabletest::copyTable(tabletest::shopTable("Articulo"), dir.str(), "Articulo");
  std::string cdx = testing_support::readFile(dir.file("Articulo.cdx"));
  cdx[1024 + 2] = '\xFF';
  cdx[1024 + 3] = '\xFF';
  testing_support::writeFile(dir.file("Broken.cdx"), cdx);
  std::filesystem::copy_file(dir.file("Articulo.dbf"), dir.file("Broken.dbf"));
  std::filesystem::copy_file(dir.file("Articulo.fpt"), dir.file("Broken.fpt"));

  const struct {
    std::string args;
    int status;
  } cases[] = {
      {" info " + quote(dir.file("NoSuch.dbf")), 1},
      {" info " + quote(dir.file("Broken.dbf")), 1},
      {" keys " + quote(dir.file("Articulo.dbf")) + " NOTAG", 1},
      {" seek " + quote(dir.file("Articulo.dbf")) + " EXISTENCIA abc", 1},
      {" seek " + quote(dir.file("Articulo.dbf")) + " ALTA 2024-13-45", 1},
      {" seek " + quote(dir.file("Articulo.dbf")) + " '' 7501055300075", 1},  // no tag named
      {" seek " + quote(dir.file("Articulo.dbf")) + " '  ' 7501055300075", 1},
      {" frobnicate x", 2},
      {" keys onlyone", 2},
      {"", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = runCommand(tool + c.args, dir.str());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    if (c.status == 1) {
      EXPECT_EQ(lineCount(r.err), 1) << r.err;
      EXPECT_EQ(r.err.rfind("dbftool: ", 0), 0u) << r.err;
    }
  }
}

TEST(Dbftool, CreateMakesATableTheOtherCommandsRead) {
  testing_support::ScratchDir dir("tool");
  const std::string tool = quote(tabletest::dbftoolPath());
  testing_support::writeFile(dir.file("rows.jsonl"),
                        "{\"CODIGO\": \"B2\", \"DESCRIP\": \"Piña\", \"PRECIO\": 3.5}\n"
                        "{\"CODIGO\": \"A1\", \"DESCRIP\": \"Café\", \"PRECIO\": 12}\n");
  auto r = runCommand(tool + " create " + quote(dir.file("Art")) +
                          " --field CODIGO:C:15 --field DESCRIP:C:20 --field PRECIO:N:10:2"
                          " --tag Codigo=CODIGO --rows " + quote(dir.file("rows.jsonl")),
                      dir.str());
  ASSERT_EQ(r.status, 0) << r.err;

  r = runCommand(tool + " keys " + quote(dir.file("Art.dbf")) + " Codigo", dir.str());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto keys = jsonLines(r.out);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0]["key"].toString(), "A1");
  EXPECT_EQ(keys[0]["recno"].toInt(), 2);

  r = runCommand(tool + " seek " + quote(dir.file("Art.dbf")) + " Codigo B2", dir.str());
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
  EXPECT_EQ(o["record"].toObject()["DESCRIP"].toString(), "Piña");
  EXPECT_EQ(o["record"].toObject()["PRECIO"].toDouble(), 3.5);

  // Usage mistakes are the writer's own status 2, and nothing is written.
  r = runCommand(tool + " create " + quote(dir.file("Bad")) + " --field CODIGO:X:15", dir.str());
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Bad.dbf")));
}

// dbftool sql: the script loads into a real SQLite database (the sqlite3
// shell), and what comes back is the live records with their texts in UTF-8.
// The code holds a quote, a semicolon and SQL, so a script that pasted texts
// in unquoted would fail to load or change the database.
TEST(Dbftool, SqlScriptLoadsTheLiveRecordsIntoSqlite) {
  testing_support::ScratchDir dir("toolsql");
  tablebuild::Dbf dbf(0x03, 0x02);  // code page 850
  dbf.field("CODIGO", 'C', 15)
      .field("DESCRIP", 'C', 20)
      .field("PRECIO", 'N', 8, 2)
      .field("ALTA", 'D', 8)
      .field("ACTIVO", 'L', 1);
  dbf.record({"A'1;DROP TABLE", "Jam\xA2n \"x\" \\n", "   12.50", "20240131", "T"});
  dbf.record({"BORRADO", "deleted", "    1.00", "20240101", "T"}, true);
  dbf.record({"  B2", "", "    0.00", "", "F"});
  testing_support::writeFile(dir.file("Tabla.dbf"), dbf.bytes());

  const auto script = runCommand("cd " + quote(dir.str()) + " && " + quote(tabletest::dbftoolPath()) + " sql Tabla.dbf --dialect sqlite", dir.str());
  ASSERT_EQ(script.status, 0) << script.err;
  testing_support::writeFile(dir.file("tabla.sql"), script.out);
  const auto load = runCommand("cd " + quote(dir.str()) + " && sqlite3 t.db < tabla.sql && sqlite3 -json t.db " +
                                   quote("SELECT CODIGO, DESCRIP, PRECIO, ALTA, ACTIVO FROM tabla ORDER BY CODIGO"),
                               dir.str());
  ASSERT_EQ(load.status, 0) << load.err << script.out;
  const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(load.out)).array();
  ASSERT_EQ(rows.size(), 2) << load.out;
  const QJsonObject b2 = rows[0].toObject(), a1 = rows[1].toObject();
  EXPECT_EQ(b2["CODIGO"].toString(), "  B2");  // leading blanks count, trailing ones are padding
  EXPECT_EQ(b2["DESCRIP"].toString(), "");
  EXPECT_TRUE(b2["ALTA"].isNull());
  EXPECT_EQ(b2["ACTIVO"].toInt(), 0);
  EXPECT_EQ(a1["CODIGO"].toString(), "A'1;DROP TABLE");
  EXPECT_EQ(a1["DESCRIP"].toString(), QString::fromUtf8("Jam\xC3\xB3n \"x\" \\n"));
  EXPECT_DOUBLE_EQ(a1["PRECIO"].toDouble(), 12.5);
  EXPECT_EQ(a1["ALTA"].toString(), "2024-01-31");
  EXPECT_EQ(a1["ACTIVO"].toInt(), 1);

  // PostgreSQL folds unquoted names to lower case: the script names them so.
  const auto pg = runCommand("cd " + quote(dir.str()) + " && " + quote(tabletest::dbftoolPath()) + " sql --dialect postgresql Tabla.dbf", dir.str());
  ASSERT_EQ(pg.status, 0) << pg.err;
  EXPECT_NE(pg.out.find("CREATE TABLE \"tabla\" (\n  \"codigo\" VARCHAR(15)"), std::string::npos) << pg.out;
  EXPECT_NE(pg.out.find("'A''1;DROP TABLE'"), std::string::npos);

  const auto bad = runCommand("cd " + quote(dir.str()) + " && " + quote(tabletest::dbftoolPath()) + " sql Tabla.dbf --dialect oracle", dir.str());
  EXPECT_EQ(bad.status, 2);
}
