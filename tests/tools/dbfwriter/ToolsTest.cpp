// The create command and the shop generator.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/CodePage.h"
#include "tools/dbfwriter/CreateCommand.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tools/shopgen/ShopTables.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/dbfwriter/ReadBack.h"

namespace {

using testing_support::ScratchDir;

// Writes the rows to rows.jsonl in the scratch folder, overwriting any earlier rows, and returns
// arguments for table "Tabla" with six fields and three tags. Every test that calls it again
// reuses that same rows file. The fixed --date sets the header's update date, so the year checked
// below is 2024.
std::vector<std::string> createArgs(const ScratchDir& dir, const std::string& rows) {
  testing_support::writeFile(dir.file("rows.jsonl"), rows);
  return {dir.file("Tabla"),       "--field", "CODIGO:C:15", "--field", "DESCRIP:C:20", "--field",
          "PRECIO:N:10:2",         "--field", "ALTA:D",      "--field", "ACTIVO:L",     "--field",
          "NOTAS:M",               "--tag",   "Codigo=CODIGO", "--tag", "Descrip=UPPER(DESCRIP);unique",
          "--tag",                 "Alta=ALTA;descending;for=ACTIVO", "--rows", dir.file("rows.jsonl"),
          "--date",                "20240301"};
}

// Four input lines give three records. The blank line is skipped. The lower-case key "descrip"
// still fills DESCRIP. The array row fills fields by position and leaves NOTAS out. `_deleted`
// marks the third record deleted.
TEST(CreateCommand, RowsOfJsonBecomeRecordsInTheTablesCodePage) {
  ScratchDir dir("tool");
  const std::string rows =
      "{\"CODIGO\": \"7501055300075\", \"descrip\": \"Jamón \\u00d1\", \"PRECIO\": \"21.5\", \"ALTA\": "
      "\"2024-02-29\", \"ACTIVO\": true, \"NOTAS\": \"Línea 1\\nLínea 2\"}\n"
      "\n"
      "[7501000111206, \"Piña\", 32, \"20240101\", false]\r\n"
      "{\"CODIGO\": \"X\", \"_deleted\": true, \"ACTIVO\": null}\n";
  ASSERT_EQ(dbftoolCreate(createArgs(dir, rows)), 0);
  const readback::Table t(dir.file("Tabla"));
  t.checkIndex();
  EXPECT_EQ(t.count(), 3u);
  EXPECT_EQ(t.header().lastUpdateYear, 2024);
  // Each accented letter is one byte in the table's code page, padded with blanks to the field's
  // 20 positions: 7 bytes plus 13 blanks.
  EXPECT_EQ(t.raw(1, "DESCRIP"), "Jam\xf3n \xd1" + std::string(13, ' '));
  // The text "21.5" goes into N:10:2 right-aligned with two decimals: 5 blanks plus "21.50" makes
  // 10.
  EXPECT_EQ(t.raw(1, "PRECIO"), "     21.50");
  // "2024-02-29" is stored as YYYYMMDD, and the leap day is accepted.
  EXPECT_EQ(t.raw(1, "ALTA"), "20240229");
  // A JSON number going into a character field is written left-aligned: 13 digits plus 2 blanks
  // fill the 15 positions.
  EXPECT_EQ(t.raw(2, "CODIGO"), "7501000111206  ");
  EXPECT_EQ(t.raw(2, "DESCRIP"), "Pi\xf1" "a" + std::string(16, ' '));
  EXPECT_EQ(t.raw(2, "ACTIVO"), "F");
  EXPECT_TRUE(t.deleted(3));
  // A null value leaves the logical field blank rather than "F".
  EXPECT_EQ(t.raw(3, "ACTIVO"), " ");
  // The memo's line break survives the memo file, and its accents come back in the table's code
  // page.
  EXPECT_EQ(t.value(1, "NOTAS").asText(), "L\xednea 1\nL\xednea 2");
  EXPECT_EQ(t.tagHeader("DESCRIP").options, 0x61);
  EXPECT_TRUE(t.tagHeader("ALTA").descending);
  EXPECT_EQ(t.tagHeader("ALTA").forExpression, "ACTIVO");
  // The tag's `for=ACTIVO` condition drops record 2 (ACTIVO is "F") and record 3 (blank), so only
  // record 1 has an entry.
  EXPECT_EQ(t.order("ALTA"), std::vector<std::uint32_t>{1});
  // The unfiltered CODIGO tag indexes all three records, including the deleted one.
  EXPECT_EQ(t.entries("CODIGO").size(), 3u);
}

TEST(CreateCommand, BadInputFailsWithoutTouchingAnyTable) {
  ScratchDir dir("tool");
  const struct {
    const char* what;
    std::string rows;
  } bad[] = {
      {"malformed JSON", "{\"CODIGO\": \"A\",}\n"},
      {"unknown field", "{\"NOSUCH\": 1}\n"},
      {"too many values", "[1,2,3,4,5,6,7]\n"},
      {"number too wide", "{\"PRECIO\": 123456789}\n"},
      {"bad date", "{\"ALTA\": \"2024-13-01\"}\n"},
      {"a list as a value", "{\"CODIGO\": [1]}\n"},
      {"bad deleted mark", "{\"_deleted\": 1}\n"},
      {"lone surrogate", "{\"CODIGO\": \"\\udc00\"}\n"},
      {"truncated line", "{\"CODIGO\": \"A"},
  };
  // Each bad row must fail with status 1 and leave no Tabla.dbf behind. The writer therefore
  // checks every row before it creates any file.
  for (const auto& b : bad) {
    // "number too wide": 123456789 with two decimals needs 12 positions, but PRECIO has 10.
    EXPECT_EQ(dbftoolCreate(createArgs(dir, b.rows)), 1) << b.what;
    EXPECT_FALSE(std::filesystem::exists(dir.file("Tabla.dbf"))) << b.what;
  }

  // An existing table stays as it was: without --replace, and with bad rows.
  ASSERT_EQ(dbftoolCreate(createArgs(dir, "{\"CODIGO\": \"A\"}\n")), 0);
  // A byte copy of the good table, to show that the two failed runs after it leave the table
  // untouched.
  const std::string before = testing_support::readFile(dir.file("Tabla.dbf"));
  // Without --replace, an existing table makes the command fail even when the rows are good.
  EXPECT_EQ(dbftoolCreate(createArgs(dir, "{\"CODIGO\": \"B\"}\n")), 1);
  std::vector<std::string> replaceWithBad = createArgs(dir, "{\"PRECIO\": \"x\"}\n");
  replaceWithBad.push_back("--replace");
  EXPECT_EQ(dbftoolCreate(replaceWithBad), 1);
  // With --replace and a bad row, the old table must still be there byte for byte, so the
  // replacement happens only after every row has passed.
  EXPECT_EQ(testing_support::readFile(dir.file("Tabla.dbf")), before);
  std::vector<std::string> replace = createArgs(dir, "{\"CODIGO\": \"B\"}\n");
  replace.push_back("--replace");
  EXPECT_EQ(dbftoolCreate(replace), 0);
  // The replaced table holds only the new row's code.
  EXPECT_EQ(readback::Table(dir.file("Tabla")).text(1, "CODIGO"), "B");
}

TEST(CreateCommand, UsageMistakesAnswerTwo) {
  ScratchDir dir("tool");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {dir.file("T")},
      {dir.file("T"), "--field"},
      {dir.file("T"), "--field", "A:X:3"},
      {dir.file("T"), "--field", "A"},
      {dir.file("T"), "--field", "A:C:abc"},
      {dir.file("T"), "--field", "A:C:3", "--tag", "=A"},
      {dir.file("T"), "--field", "A:C:3", "--tag", "T=A;sideways"},
      {dir.file("T"), "--field", "A:C:3", "--codepage", "99999"},
      {dir.file("T"), "--field", "A:C:3", "--date", "20241340"},
      {dir.file("T"), "--field", "A:C:3", "--bogus"},
      {dir.file("T"), dir.file("U"), "--field", "A:C:3"},
  };
  // Each of these command lines is rejected with status 2.
  for (const auto& args : cases) {
    EXPECT_EQ(dbftoolCreate(args), 2) << ::testing::PrintToString(args);
  }
  // No usage mistake may create a file. No rows file is written here either, because these cases
  // do not go through createArgs.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // A bad field definition that parses is the table's failure, not a usage one.
  EXPECT_EQ(dbftoolCreate({dir.file("T"), "--field", "A:N:30"}), 1);
  // A tag expression naming a field the table lacks is also the table's failure, status 1.
  EXPECT_EQ(dbftoolCreate({dir.file("T"), "--field", "A:C:3", "--tag", "T=NOPE"}), 1);
  EXPECT_EQ(dbftoolCreate({dir.file("T"), "--field", "A:C:3", "--codepage", "1251", "--blocksize", "512"}), 0);
  // The header's code page mark expected for code page 1251.
  EXPECT_EQ(readback::Table(dir.file("T")).header().codePageMark, 0xC9);
}

TEST(ShopGenerator, TheDemoShopHasItsFoldersTablesAndSpecialCases) {
  ScratchDir dir("shop");
  shopgen::DemoOptions o;
  o.precioVta = 4;
  // Generates the demo shop into the scratch folder; the Params table below must carry precioVta
  // 4.
  shopgen::writeDemoShop(dir.str(), o);
  for (const char* sub : {"Datos", "Imagenes", "Usuarios"}) {
    EXPECT_TRUE(std::filesystem::is_directory(dir.file(sub)));
  }

  {
    const readback::Table art(dir.file("Datos/Articulo"));
    const readback::Table sin(dir.file("Datos/ArtSinnm"));
    const readback::Table par(dir.file("Datos/Params"));
    art.checkIndex();
    sin.checkIndex();
    EXPECT_EQ(art.header().codePageMark, 0x03);
    EXPECT_EQ(par.raw(1, "PRECIOVTA"), "4");
    // The demo shop must have at least 28 articles.
    EXPECT_GE(art.count(), 28u);
    // Maps each article code to its record number. If two records share a code, one entry
    // overwrites the other, so the size check below proves the codes are unique.
    std::map<std::string, std::uint32_t> byCode;
    int deleted = 0, withPhoto = 0;
    for (std::uint32_t r = 1; r <= art.count(); ++r) {
      const std::string code = art.text(r, "CODIGO");
      byCode[code] = r;
      deleted += art.deleted(r);
      withPhoto += !kit::trimmed(art.raw(r, "FOTO")).empty();
      // A 13-character code must end in its own EAN check digit.
      if (code.size() == 13) {
        EXPECT_EQ(code[12], shopgen::eanCheckDigit(code)) << code;
      }
    }
    EXPECT_EQ(byCode.size(), art.count());
    EXPECT_EQ(deleted, 1);
    // Most articles name a photo but not all of them. With 28 articles, for example, the count
    // must lie between 22 and 27.
    EXPECT_GT(withPhoto, static_cast<int>(art.count()) * 3 / 4);
    EXPECT_LT(withPhoto, static_cast<int>(art.count()));
    EXPECT_EQ(art.raw(byCode.at("7501000111206"), "DESCRIP").substr(0, 6), "Jam\xf3n ");

    int missing = 0, toDeleted = 0, good = 0;
    // Looks up the article code held in each synonym record. The demo must have exactly one
    // synonym pointing to no article, exactly one pointing to a deleted article, and at least two
    // pointing to live ones.
    for (std::uint32_t r = 1; r <= sin.count(); ++r) {
      const auto it = byCode.find(sin.text(r, "CODIGO"));
      if (it == byCode.end()) ++missing;
      else if (art.deleted(it->second)) ++toDeleted;
      else ++good;
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(toDeleted, 1);
    EXPECT_GE(good, 2);

    // Every line of the list names what the code shows.
    std::ifstream list(dir.file("codigos-demo.txt"));
    std::string line;
    std::set<std::string> kinds;
    while (std::getline(list, line)) {
      // Blank lines and lines starting with '#' in the list are skipped; every other line is code
      // and kind, separated by a tab.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string code, kind;
      std::getline(fields, code, '\t');
      std::getline(fields, kind, '\t');
      kinds.insert(kind);
      if (kind == "articulo") {
        EXPECT_FALSE(art.deleted(byCode.at(code))) << code;
      }
      if (kind == "baja") {
        EXPECT_TRUE(art.deleted(byCode.at(code))) << code;
      }
      // These three kinds name codes that must match no article code at all.
      if (kind == "inexistente" || kind == "grafia" || kind == "etiqueta") {
        EXPECT_EQ(byCode.count(code), 0u) << code;
      }
    }
    // Every kind of line appears at least once in the list.
    EXPECT_EQ(kinds, (std::set<std::string>{"articulo", "baja", "sinonimo", "sinonimo-sin-articulo",
                                            "sinonimo-de-baja", "inexistente", "grafia", "etiqueta"}));
  }

  o.precioVta = 7;
  // A second demo write into the same folder, now with precioVta 7, must throw kit::Error.
  EXPECT_THROW(shopgen::writeDemoShop(dir.str(), o), kit::Error);
}

TEST(ShopGenerator, TheBuiltDemoHasAPhotoForEveryArticleThatNamesOne) {
  const std::filesystem::path images = std::filesystem::path(QUOREL_BINARY_DIR) / "demo" / "Imagenes";
  // The test runs only where the build has produced the demo shop's Imagenes folder.
  if (!std::filesystem::exists(images / "NoImagen.jpg")) GTEST_SKIP() << "the demo shop is not built";
  for (const shopgen::DemoArticle& a : shopgen::demoArticles()) {
    // An empty foto string means the article names no photo.
    if (!*a.foto) continue;
    const std::string jpeg = testing_support::readFile((images / a.foto).string());
    // Every named photo must start with the JPEG start-of-image marker.
    EXPECT_EQ(jpeg.substr(0, 3), "\xff\xd8\xff") << a.foto;
  }
}

TEST(ShopGenerator, BulkShopsAreReproducibleWithUniqueValidCodes) {
  ScratchDir dir("shop");
  const kit::Date date = kit::Date::fromYmd(2024, 6, 1);
  // Runs a and b share a seed and date, so every file they write must match byte for byte. Run c
  // uses seed 43 and must give a different Articulo.dbf.
  shopgen::writeBulkShop(dir.file("a"), 5000, 42, date);
  shopgen::writeBulkShop(dir.file("b"), 5000, 42, date);
  shopgen::writeBulkShop(dir.file("c"), 5000, 43, date);
  for (const char* f : {"Articulo.dbf", "Articulo.cdx", "Articulo.fpt", "ArtSinnm.dbf", "ArtSinnm.cdx", "Params.dbf",
                        "codigos.txt"})
    EXPECT_EQ(testing_support::readFile(dir.file(std::string("a/") + f)), testing_support::readFile(dir.file(std::string("b/") + f))) << f;
  EXPECT_NE(testing_support::readFile(dir.file("a/Articulo.dbf")), testing_support::readFile(dir.file("c/Articulo.dbf")));

  const readback::Table art(dir.file("a/Articulo"));
  art.checkIndex();
  ASSERT_EQ(art.count(), 5000u);
  std::map<std::string, std::uint32_t> byCode;
  for (std::uint32_t r = 1; r <= art.count(); ++r) {
    const std::string code = art.text(r, "CODIGO");
    ASSERT_EQ(code.size(), 13u);
    ASSERT_EQ(code[12], shopgen::eanCheckDigit(code));
    ASSERT_TRUE(byCode.emplace(code, r).second) << "repeated " << code;
    // Article r holds the code the generator gives to zero-based index r - 1 with seed 42.
    EXPECT_EQ(code, shopgen::bulkArticleCode(r - 1, 42));
  }
  const readback::Table sin(dir.file("a/ArtSinnm"));
  sin.checkIndex();
  EXPECT_EQ(sin.count(), 501u);
  // The loop stops before the last of the 501 synonyms, so only the first 500 have to name an
  // existing article.
  for (std::uint32_t r = 1; r < sin.count(); ++r) {
    EXPECT_TRUE(byCode.count(sin.text(r, "CODIGO")));
  }
  EXPECT_EQ(art.entries("CODIGO").size(), 5000u);
  // 5000 entries do not fit in one leaf, so the root cannot be a leaf; depth 1 would mean it is.
  EXPECT_GE(art.tree("CODIGO").depth, 2);

  std::ifstream list(dir.file("a/codigos.txt"));
  std::string code, kind;
  int lines = 0;
  // Reads codigos.txt as pairs of whitespace-separated words, code then kind.
  while (list >> code >> kind) {
    ++lines;
    if (kind == "articulo") {
      EXPECT_FALSE(art.deleted(byCode.at(code))) << code;
    }
    if (kind == "baja") {
      EXPECT_TRUE(art.deleted(byCode.at(code))) << code;
    }
    if (kind == "inexistente") {
      EXPECT_EQ(byCode.count(code), 0u);
    }
  }
  EXPECT_GT(lines, 1000);
}

TEST(ShopGenerator, TheCommandLineAnswersUsageMistakes) {
  const std::filesystem::path exe = std::filesystem::path(QUOREL_BINARY_DIR) / "tools" / "shopgen" / "shopgen";
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << "shopgen is not built";
  ScratchDir dir("shop");
  // Runs the shopgen executable through the shell with its output discarded. It returns the exit
  // status, or -1 if the process did not exit normally.
  const auto run = [&](const std::string& args) {
    const int status = std::system((exe.string() + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run(""), 2);
  EXPECT_EQ(run(dir.file("x")), 2);
  // --demo together with --articles is a usage mistake.
  EXPECT_EQ(run(dir.file("x") + " --demo --articles 5"), 2);
  EXPECT_EQ(run(dir.file("x") + " --articles -5"), 2);
  EXPECT_EQ(run(dir.file("x") + " --demo --precio-vta 9"), 2);
  // A complete bulk command succeeds, and the Articulo table it writes has exactly 20 records.
  EXPECT_EQ(run(dir.file("x") + " --articles 20 --seed 3 --date 20240101"), 0);
  EXPECT_EQ(readback::Table(dir.file("x/Articulo")).count(), 20u);
}

}  // namespace
