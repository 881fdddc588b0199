// quorel-lookup run as a real process: over the shop another program wrote
// (../shared/fixtures) it must print what that program computed the kiosk
// shows for every probe code; over the sample shop, what the table below says.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/RddSupport.h"

namespace {

using testing_support::ToolRun;

// Runs quorel-lookup as a separate process and returns its exit status and standard output.
ToolRun runTool(const std::vector<std::string>& args) { return testing_support::runQuorelLookup(args); }

using testing_support::readFile;

// Reads the fixture's expected.json as a JSON array. If the text does not parse, the array is
// empty, and the size assertion in the test catches that.
QJsonArray expectedProbes() {
  const std::string text = readFile(rdd_test::fixtureShopDir() / "expected.json");
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
}

// Takes the "code" member of each probe, in file order. These codes become the tool's arguments,
// so output line i answers probe i.
std::vector<std::string> probeCodes(const QJsonArray& probes) {
  std::vector<std::string> codes;
  for (const QJsonValue& p : probes) codes.push_back(p.toObject().value("code").toString().toStdString());
  return codes;
}

// Splits the tool's output on '\n'. A final newline adds no empty line at the end, so the line
// count equals the number of answers.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

TEST(QuorelLookup, PrintsWhatTheKioskShowsForEveryProbe) {
  REQUIRE_FIXTURES();
  const QJsonArray probes = expectedProbes();
  ASSERT_GT(probes.size(), 0);
  std::vector<std::string> args = {rdd_test::fixtureShopDir().string()};
  // The data folder comes first, then one probe code per argument.
  for (const std::string& code : probeCodes(probes)) args.push_back(code);

  const ToolRun run = runTool(args);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> printed = lines(run.out);
  // The tool prints exactly one JSON line per code it was given.
  ASSERT_EQ(printed.size(), static_cast<std::size_t>(probes.size()));
  for (qsizetype i = 0; i < probes.size(); ++i) {
    const QJsonObject want = probes[i].toObject();
    SCOPED_TRACE(want.value("code").toString().toStdString());
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromStdString(printed[static_cast<std::size_t>(i)]), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << printed[static_cast<std::size_t>(i)];
    const QJsonObject got = doc.object();
    // The answer must carry the same set of keys as the expected object, no more and no fewer.
    EXPECT_EQ(got.keys(), want.keys());
    for (const QString& key : want.keys()) {
      const QJsonValue w = want.value(key), g = got.value(key);
      // Each value must have the same JSON type and the same text form as the expected one, so a
      // number and a string of the same digits still differ.
      EXPECT_EQ(g.type(), w.type()) << key.toStdString();
      EXPECT_EQ(g.toVariant().toString().toStdString(), w.toVariant().toString().toStdString())
          << key.toStdString();
    }
  }
}

TEST(QuorelLookup, PrettyOutputIsTheFixtureToTheCharacter) {
  REQUIRE_FIXTURES();
  const std::string expected = readFile(rdd_test::fixtureShopDir() / "expected.json");
  std::vector<std::string> args = {"--pretty", rdd_test::fixtureShopDir().string()};
  for (const std::string& code : probeCodes(expectedProbes())) args.push_back(code);
  const ToolRun run = runTool(args);
  EXPECT_EQ(run.status, 0);
  // The --pretty output must equal expected.json character for character, so the fixture file is
  // itself the tool's pretty answer for these probes, in this order.
  EXPECT_EQ(run.out, expected);
}

// What the kiosk shows for codes of the sample shop, worked out by hand from
// its rows (price level 3, tax on top; stock and price in 15 positions).
TEST(QuorelLookup, PrintsWhatTheKioskShowsOnTheSampleShop) {
  // Worked example for "sin-jamon": 43.10 plus 16 % is 49.996, which shows as 50.00. Deleted
  // articles, synonyms of deleted articles and synonyms of no article all answer only code and
  // found false.
  const struct {
    const char* code;
    const char* line;  // UTF-8
  } cases[] = {
      {"7501055300075",
       R"({"code": "7501055300075", "found": true, "recno": 1, "descrip": "Leche entera 1 lt.", "unimedida": "LT", )"
       R"("existencia": "        116.000", "precio": "          20.50", "foto": "leche.jpg"})"},
      {"sin-jamon",  // a synonym: 43.10 plus 16 %
       R"({"code": "sin-jamon", "found": true, "recno": 2, "descrip": "Jamón de pavo rebanado 250 g", )"
       R"("unimedida": "PZA", "existencia": "      1,234.500", "precio": "          50.00", "foto": "jamon.jpg"})"},
      {"7501000913602",  // no photo of its own
       R"({"code": "7501000913602", "found": true, "recno": 3, "descrip": "Piña en almíbar 800 g", )"
       R"("unimedida": "LATA", "existencia": "          0.500", "precio": "          34.80", "foto": "NoImagen.jpg"})"},
      {"abc-01",  // 8 % tax
       R"({"code": "abc-01", "found": true, "recno": 6, "descrip": "Código en minúsculas", "unimedida": "KG", )"
       R"("existencia": "          3.250", "precio": "          12.42", "foto": "NoImagen.jpg"})"},
      {"7500000000105",  // all forty characters, and a million in stock
       R"({"code": "7500000000105", "found": true, "recno": 11, "descrip": "Descripción larga que ocupa cuarenta ca", )"
       R"("unimedida": "CAJA", "existencia": "  1,000,000.000", "precio": "           1.16", "foto": "larga.jpg"})"},
      {"7500000000099", R"({"code": "7500000000099", "found": false})"},    // deleted
      {"7500000000099X", R"({"code": "7500000000099X", "found": false})"},  // synonym of the deleted one
      {"7509999999999", R"({"code": "7509999999999", "found": false})"},    // synonym of no article
  };
  std::vector<std::string> args = {rdd_test::shopDir().string()};
  for (const auto& c : cases) args.push_back(c.code);
  const ToolRun run = runTool(args);
  ASSERT_EQ(run.status, 0) << run.out;
  const std::vector<std::string> printed = lines(run.out);
  ASSERT_EQ(printed.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].code);
    // A case line that fails to parse would give an empty object and pass vacuously, so it is
    // stopped here.
    const QJsonObject want = QJsonDocument::fromJson(QByteArray(cases[i].line)).object();
    ASSERT_FALSE(want.isEmpty());
    const QJsonObject got = QJsonDocument::fromJson(QByteArray::fromStdString(printed[i])).object();
    EXPECT_EQ(got.keys(), want.keys()) << printed[i];
    for (const QString& key : want.keys())
      EXPECT_EQ(got.value(key), want.value(key)) << key.toStdString() << ": " << printed[i];
  }
}

TEST(QuorelLookup, ImagesFolderRelativeDataFolderAndUnreadableTables) {
  // --images puts the given folder in front of each photo name, the fallback NoImagen.jpg
  // included. "a1" is not found although "A1" is.
  ToolRun run = runTool({"--images", "/srv/fotos", rdd_test::shopDir().string(), "A1", "abc-01", "a1"});
  EXPECT_EQ(run.status, 0);
  const auto printed = lines(run.out);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_NE(printed[0].find("\"foto\": \"/srv/fotos/corto.jpg\""), std::string::npos) << printed[0];
  EXPECT_NE(printed[1].find("\"foto\": \"/srv/fotos/NoImagen.jpg\""), std::string::npos);
  // A code that is not found prints exactly this line.
  EXPECT_EQ(printed[2], "{\"code\": \"a1\", \"found\": false}");

  // A relative data folder is taken from where the tool is run.
  const std::string relative =
      std::filesystem::relative(rdd_test::shopDir(), std::filesystem::current_path()).string();
  // "X/Y.1" is found as record 8 when the shop is named by a path relative to the working folder.
  run = runTool({relative, "X/Y.1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("\"recno\": 8"), std::string::npos) << relative << ": " << run.out;

  // A data folder without the tables: the lookups report it, exit status 3.
  testing_support::ScratchDir empty("tool");
  // A folder without the shop's tables still answers each code, with found false and an error
  // text, and the tool exits with status 3.
  run = runTool({empty.str(), "A1"});
  EXPECT_EQ(run.status, 3);
  const QJsonObject got = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_EQ(got.value("code").toString(), "A1");
  // The default of true makes a missing "found" key fail the check.
  EXPECT_FALSE(got.value("found").toBool(true));
  EXPECT_FALSE(got.value("error").toString().isEmpty());

  EXPECT_EQ(runTool({}).status, 2);
  EXPECT_EQ(runTool({"--nope", "x"}).status, 2);
  // An empty string for the data folder counts as a usage mistake, status 2.
  EXPECT_EQ(runTool({"", "A1"}).status, 2);  // no data folder named
}
