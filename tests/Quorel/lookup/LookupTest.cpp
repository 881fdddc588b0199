// The kiosk's article lookup on the sample shop, and what it does when the
// product tables cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/CodePage.h"
#include "platform/core/LogDebug.h"
#include "tests/support/RddSupport.h"
#include "Quorel/Source/DbfArticleSource.h"
#include "Quorel/Source/Utilerias.h"

using quorel::ArticleLookup;
using quorel::LookupOutcome;

namespace fs = std::filesystem;

namespace {

// The price label's text.
std::string shownPrice(const quorel::LookupResult& r) { return quorel::ShownNumbers(r.display).cPrecio; }

const char* outcomeName(LookupOutcome o) {
  switch (o) {
    case LookupOutcome::Blank: return "Blank";
    case LookupOutcome::Found: return "Found";
    case LookupOutcome::NotFound: return "NotFound";
    case LookupOutcome::TablesUnavailable: return "TablesUnavailable";
  }
  return "?";
}

}  // namespace

TEST(SearchKey, FifteenPositionsExactly) {
  EXPECT_EQ(quorel::SearchKey("A1"), "A1             ");
  EXPECT_EQ(quorel::SearchKey("123456789012345"), "123456789012345");
  EXPECT_EQ(quorel::SearchKey("123456789012345XYZ"), "123456789012345");
  EXPECT_EQ(quorel::SearchKey(""), std::string(15, ' '));
  EXPECT_EQ(quorel::SearchKey(" a "), " a             ");
}

TEST(ArticleLookup, CodesOfTheSampleShop) {
  ArticleLookup lookup({rdd_test::shopDir().string() + "/", ""});
  ASSERT_TRUE(lookup.Open());

  struct Case {
    const char* code;
    LookupOutcome outcome;
    std::uint32_t recno;
  };
  const Case cases[] = {
      {"7501055300075", LookupOutcome::Found, 1},       // an article's own code
      {"SIN-LECHE", LookupOutcome::Found, 1},           // a synonym
      {"sin-jamon", LookupOutcome::Found, 2},           // a synonym in lower case
      {"0075010553000", LookupOutcome::Found, 1},       // a second bar code
      {"sin-leche", LookupOutcome::NotFound, 0},        // letter case is kept
      {"SIN-JAMON", LookupOutcome::NotFound, 0},
      {"abc-01", LookupOutcome::Found, 6},
      {"ABC-01", LookupOutcome::Found, 7},
      {"A1", LookupOutcome::Found, 5},
      {"a1", LookupOutcome::NotFound, 0},
      {"X/Y.1", LookupOutcome::Found, 8},
      {"123456789012345", LookupOutcome::Found, 9},     // all fifteen positions
      {"123456789012345XYZ", LookupOutcome::Found, 9},  // cut to fifteen
      {"12345678901234", LookupOutcome::NotFound, 0},   // no partial match
      {"750105530007", LookupOutcome::NotFound, 0},
      {"ABC-0", LookupOutcome::NotFound, 0},
      {"7500000000099", LookupOutcome::NotFound, 0},    // the deleted article
      {"7500000000099X", LookupOutcome::NotFound, 0},   // synonym of the deleted article
      {"7509999999999", LookupOutcome::NotFound, 0},    // synonym of no article
      {"NOEXISTE", LookupOutcome::NotFound, 0},
      {"", LookupOutcome::Blank, 0},
      {"    ", LookupOutcome::Blank, 0},
      {"\t\r\n", LookupOutcome::Blank, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const quorel::LookupResult r = lookup.CodigoBuscar(c.code);
    EXPECT_STREQ(outcomeName(r.outcome), outcomeName(c.outcome));
    if (c.outcome == LookupOutcome::Found) {
      EXPECT_EQ(r.display.nRecNo, c.recno);
      EXPECT_EQ(lookup.Tables()->oDBFArticulos->RecNo(), c.recno);
    }
  }
}

TEST(ArticleLookup, DisplayTexts) {

  ArticleLookup lookup({rdd_test::shopDir().string() + "/", "  /srv/fotos/"});
  ASSERT_TRUE(lookup.Open());

  auto r = lookup.CodigoBuscar("sin-jamon");
  ASSERT_EQ(r.outcome, LookupOutcome::Found);
  EXPECT_EQ(r.display.cDescripcion, "Jam\xF3n de pavo rebanado 250 g");  // Windows-1252
  EXPECT_EQ(r.display.cUniMed, "PZA");
  EXPECT_EQ(r.display.nExistencia, 1234.5);
  EXPECT_EQ(r.display.nPrecio, quorel::PriceWithTax(43.10, 16));  // level 3
  EXPECT_EQ(quorel::ShownNumbers(r.display).cExistencias, "      1,234.500");
  EXPECT_EQ(shownPrice(r), "          50.00");
  EXPECT_EQ(r.display.cFoto, "/srv/fotos/jamon.jpg");  // blanks off both ends

  r = lookup.CodigoBuscar("7501000913602");
  ASSERT_EQ(r.outcome, LookupOutcome::Found);
  EXPECT_EQ(r.display.cFoto, "/srv/fotos/NoImagen.jpg");  // FOTO blank
  EXPECT_EQ(quorel::ShownNumbers(r.display).cExistencias, "          0.500");

  r = lookup.CodigoBuscar("7502223331119");
  EXPECT_EQ(quorel::ShownNumbers(r.display).cExistencias, "         -5.000");
  EXPECT_EQ(shownPrice(r), "         289.88");

  // A failed lookup leaves the article table where the display read it.
  EXPECT_EQ(lookup.CodigoBuscar("7509999999999").outcome, LookupOutcome::NotFound);
  EXPECT_EQ(lookup.Tables()->oDBFArticulos->RecNo(), 4u);
  EXPECT_EQ(quorel::ShownNumbers(lookup.DatosProducto()).cPrecio, "         289.88");
}

// A table marked with another code page: its texts reach the display in
// Windows-1252, recoded once where they are read; in UTF-8 (quorel-lookup's
// JSON) they are the table's own characters.
TEST(ArticleLookup, TextsOfATableInAnotherCodePageAreWindows1252) {
  testing_support::ScratchDir dir("cp850");
  rdd_test::copyShop(dir.path());
  {
    std::fstream dbf(dir.path() / "Articulo.dbf", std::ios::binary | std::ios::in | std::ios::out);
    dbf.seekp(29);
    dbf.put('\x02');  // CP850
  }
  ArticleLookup lookup({dir.folder(), "/srv/fotos/"});
  ASSERT_TRUE(lookup.Open());
  ASSERT_EQ(lookup.CodePage(), "CP850");
  const auto r = lookup.CodigoBuscar("sin-jamon");
  ASSERT_EQ(r.outcome, LookupOutcome::Found);
  // The byte 0xF3 is "¾" in CP850: 0xBE in Windows-1252.
  EXPECT_EQ(r.display.cDescripcion, "Jam\xBEn de pavo rebanado 250 g");
  EXPECT_EQ(kit::toUtf8(r.display.cDescripcion), kit::toUtf8("Jam\xF3n de pavo rebanado 250 g", "CP850"));
  EXPECT_EQ(r.display.cFoto, "/srv/fotos/jamon.jpg");
}

TEST(ArticleLookup, SoftSeekTakesTheTrimmedCodeAsAPrefix) {

  ArticleLookup lookup({rdd_test::shopDir().string() + "/", ""});
  ASSERT_TRUE(lookup.Open());
  EXPECT_TRUE(lookup.CodigoSeek("  7501000111  ", true));
  EXPECT_EQ(lookup.Tables()->oDBFArticulos->RecNo(), 2u);
  EXPECT_FALSE(lookup.CodigoSeek("  7501000111  "));
}

TEST(ArticleLookup, PriceLevelsOfParams) {
  testing_support::ScratchDir dir("levels");
  rdd_test::copyShop(dir.path(), false);
  struct Case {
    std::optional<int> level;  // empty: Params without records
    const char* jamon;         // price shown for the ham (IMPUESTO 16)
    const char* leche;         // and for the milk (IMPUESTO 0)
  };
  const Case cases[] = {
      {1, "          53.24", "          21.50"},
      {3, "          50.00", "          20.50"},
      {5, "          47.56", "          19.50"},
      {6, "          46.40", "          19.00"},  // PRECIOMIN
      {0, nullptr, nullptr},
      {7, nullptr, nullptr},
      {std::nullopt, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level ? std::to_string(*c.level) : "no record");
    rdd_test::writeParams(dir.path() / "Params.dbf", c.level);
    kit::DebugLines log;
    ArticleLookup lookup({dir.folder(), ""});
    ASSERT_TRUE(lookup.Open());
    const auto jamon = lookup.CodigoBuscar("7501000111206");
    const auto leche = lookup.CodigoBuscar("7501055300075");
    if (c.jamon) {
      EXPECT_EQ(shownPrice(jamon), c.jamon);
      EXPECT_EQ(shownPrice(leche), c.leche);
    } else {
      // No price to show is not "no such code".
      EXPECT_EQ(jamon.outcome, LookupOutcome::TablesUnavailable);
      EXPECT_EQ(leche.outcome, LookupOutcome::TablesUnavailable);
      EXPECT_EQ(jamon.error.GENCODE, kit::EG_BOUND);
    }
  }
}

TEST(ArticleLookup, APriceLevelChangedWhileRunningShowsAtTheNextLookup) {
  testing_support::ScratchDir dir("levelchange");
  rdd_test::copyShop(dir.path(), false);
  rdd_test::writeParams(dir.path() / "Params.dbf", 3);
  ArticleLookup lookup({dir.folder(), ""});
  ASSERT_TRUE(lookup.Open());
  EXPECT_EQ(shownPrice(lookup.CodigoBuscar("7501000111206")), "          50.00");
  // The shop moves to price level 6 while the kiosk runs.
  rdd_test::writeParams(dir.path() / "Params.dbf", 6);
  EXPECT_EQ(shownPrice(lookup.CodigoBuscar("7501000111206")), "          46.40");
}

TEST(ArticleLookup, MissingTableIsUnavailableUntilItComesBack) {
  testing_support::ScratchDir dir("missing");
  rdd_test::copyShop(dir.path());
  for (const char* table : {"Articulo.dbf", "ArtSinnm.dbf", "Params.dbf"}) {
    SCOPED_TRACE(table);
    const fs::path file = dir.path() / table, aside = dir.path() / "aside.bin";
    fs::rename(file, aside);
    kit::DebugLines log;
    ArticleLookup lookup({dir.folder(), ""});
    EXPECT_FALSE(lookup.Open());
    EXPECT_FALSE(lookup.TablesOpen());
    // QNETUSE told the debug output.
    ASSERT_GE(log.lines().size(), 6u);
    EXPECT_EQ(log.lines()[0].rfind(" No se Pudo Abrir Archivo de Datos  " + dir.folder(), 0), 0u);

    // Still missing: a distinct outcome, twice, never "no such code".
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto r = lookup.CodigoBuscar("7501055300075");
      EXPECT_EQ(r.outcome, LookupOutcome::TablesUnavailable);
      EXPECT_NE(r.error.GENCODE, 0);
    }
    EXPECT_EQ(lookup.CodigoBuscar("   ").outcome, LookupOutcome::Blank);

    // Back in place: the next lookup opens it and finds the article.
    fs::rename(aside, file);
    const auto r = lookup.CodigoBuscar("SIN-LECHE");
    EXPECT_EQ(r.outcome, LookupOutcome::Found);
    EXPECT_EQ(r.display.nRecNo, 1u);
    EXPECT_EQ(shownPrice(r), "          20.50");
    EXPECT_TRUE(lookup.TablesOpen());
  }
}

TEST(ArticleLookup, DataFolderMissingAtStart) {
  testing_support::ScratchDir dir("nofolder");
  const fs::path shop = dir.path() / "datos";
  kit::DebugLines log;
  ArticleLookup lookup({shop.string() + "/", ""});
  EXPECT_FALSE(lookup.Open());
  EXPECT_EQ(lookup.CodigoBuscar("A1").outcome, LookupOutcome::TablesUnavailable);
  fs::create_directories(shop);
  rdd_test::copyShop(shop);
  EXPECT_EQ(lookup.CodigoBuscar("A1").outcome, LookupOutcome::Found);
}

TEST(ArticleLookup, DamagedIndexIsUnavailableNotNotFound) {
  testing_support::ScratchDir dir("damaged");
  rdd_test::copyShop(dir.path());
  kit::DebugLines log;
  ArticleLookup lookup({dir.folder(), ""});
  ASSERT_TRUE(lookup.Open());
  ASSERT_EQ(lookup.CodigoBuscar("A1").outcome, LookupOutcome::Found);
  ASSERT_TRUE(log.lines().empty());

  // The index is overwritten with garbage while the kiosk has it open.
  const fs::path cdx = dir.path() / "Articulo.cdx";
  const auto size = fs::file_size(cdx);
  {
    std::ofstream out(cdx, std::ios::binary | std::ios::in | std::ios::out);
    out << std::string(size, '\xA5');
  }
  const auto r = lookup.CodigoBuscar("7501055300075");
  EXPECT_EQ(r.outcome, LookupOutcome::TablesUnavailable);
  EXPECT_EQ(r.error.GENCODE, kit::EG_CORRUPTION);
  EXPECT_FALSE(log.lines().empty());  // the developer can see why
  // Opening it again fails the same way: still unavailable, never "no such code".
  EXPECT_EQ(lookup.CodigoBuscar("7501055300075").outcome, LookupOutcome::TablesUnavailable);
  EXPECT_EQ(lookup.CodigoBuscar("NOEXISTE").outcome, LookupOutcome::TablesUnavailable);

  // Repaired in place, as the damage came (Windows lets nobody replace a
  // file the kiosk has open): found again.
  {
    std::ofstream out(cdx, std::ios::binary | std::ios::trunc);
    out << testing_support::readFile(rdd_test::shopDir() / "Articulo.cdx");
  }
  EXPECT_EQ(lookup.CodigoBuscar("7501055300075").outcome, LookupOutcome::Found);
}

TEST(ArticleLookup, MessagesInWindows1252) {
  EXPECT_STREQ(quorel::kMsgCodigoNoExiste, "El C\xF3" "digo ingresado no existe.");
  EXPECT_EQ(kit::toUtf8(quorel::kMsgCodigoNoExiste), "El Código ingresado no existe.");
  EXPECT_EQ(kit::toUtf8(quorel::kMsgCatalogoNoDisponible),
            "No se pudo leer el catálogo de artículos. Avise al encargado.");
}
