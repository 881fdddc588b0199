// A scanned code that misses is tried in its other GS1 spellings: on the
// demo shop each spelling shows its article, through the lookup and through
// quorel-lookup run as a real process; spellings that name two articles
// name none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "Quorel/Source/DbfArticleSource.h"
#include "Quorel/Source/Utilerias.h"
#include "tests/support/TestSupport.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "tools/shopgen/ShopTables.h"

namespace {

using testing_support::ScratchDir;

// The demo shop, written once for the program.
const ScratchDir& demoShop() {
  static const ScratchDir dir("demo");
  static const bool written = [] {
    shopgen::DemoOptions o;
    o.date = kit::Date::fromYmd(2026, 1, 5);
    shopgen::writeDemoShop(dir.str(), o);
    return true;
  }();
  (void)written;
  return dir;
}

std::string datos() { return demoShop().folder() + "Datos/"; }

// The description the lookup shows for a code, or "" when it finds nothing.
std::string shown(quorel::ArticleLookup& lookup, const std::string& code) {
  const quorel::LookupResult r = lookup.CodigoBuscar(code);
  EXPECT_NE(r.outcome, quorel::LookupOutcome::TablesUnavailable) << code;
  return r.outcome == quorel::LookupOutcome::Found ? r.display.cDescripcion : "";
}

TEST(SpellingLookup, EachSpellingOfADemoCodeShowsItsArticle) {
  quorel::ArticleLookup lookup({datos(), "", "DBFCDX"});
  ASSERT_TRUE(lookup.Open());
  quorel::ArticleLookup exact({datos(), "", "DBFCDX"});
  exact.SetSecondChance({.lOtherSpellings = false, .oBascula = std::nullopt});
  ASSERT_TRUE(exact.Open());
  ASSERT_GE(shopgen::demoSpellings().size(), 5u);
  for (const shopgen::DemoSpelling& s : shopgen::demoSpellings()) {
    SCOPED_TRACE(s.spelling);
    const std::string article = shown(lookup, s.codigo);
    ASSERT_FALSE(article.empty());
    EXPECT_EQ(shown(lookup, s.spelling), article);
    EXPECT_EQ(shown(exact, s.spelling), "");
  }
  // Codes that are no valid GS1 code, or that name nothing in any spelling.
  for (const char* code : {"7500000000176", "750105530007", "7501055300076", "036000291453", "4012"}) {
    EXPECT_EQ(shown(lookup, code), "") << code;
  }
  // A miss leaves the table where the last article left it.
  ASSERT_FALSE(shown(lookup, "7501055300075").empty());
  const std::uint32_t recno = lookup.Tables()->oDBFArticulos->RecNo();
  EXPECT_EQ(shown(lookup, "0000096385075"), "");
  EXPECT_EQ(lookup.Tables()->oDBFArticulos->RecNo(), recno);
}

// A shop where one GTIN is held twice: as an article's UPC-A and as a
// synonym of another article in EAN-13, and a UPC-A whose two UPC-E
// spellings meet a third.
void writeAmbiguousShop(const std::string& dir) {
  const auto article = [](dbfw::TableWriter& w, const char* code, const char* descrip) {
    w.append({std::string(code), std::string(descrip), std::string("PZA"), 1.0, 10.0, 10.0, 10.0, 10.0, 10.0,
              10.0, 0.0, std::string(), std::string("ABA"), 0.0, kit::Date::fromYmd(2025, 1, 1), true, kit::Value()});
  };
  {
    dbfw::TableWriter w(dir + "Articulo", shopgen::articuloDef());
    article(w, "036000291452", "Upc");
    article(w, "7501234000017", "Sinonimo");
    article(w, "012000000454", "Upce");
    article(w, "96385074", "Ean8");
    w.finish();
  }
  {
    dbfw::TableWriter w(dir + "ArtSinnm", shopgen::artSinnmDef());
    w.append({std::string("0036000291452"), std::string("7501234000017")});  // another article's GTIN
    w.append({std::string("0000096385074"), std::string("96385074")});      // the same article's
    w.finish();
  }
  {
    dbfw::TableWriter w(dir + "Params", shopgen::paramsDef());
    w.append({std::string("Tienda"), 1, 1});
    w.finish();
  }
}

TEST(SpellingLookup, SpellingsThatNameDifferentArticlesNameNone) {
  ScratchDir dir("ambiguous");
  writeAmbiguousShop(dir.folder());
  quorel::ArticleLookup lookup({dir.folder(), "", "DBFCDX"});
  ASSERT_TRUE(lookup.Open());
  const struct {
    const char* code;
    const char* shows;
  } cases[] = {
      {"036000291452", "Upc"},        // the exact code first, always
      {"0036000291452", "Sinonimo"},  // the exact synonym first, always
      {"00036000291452", ""},         // its spellings name both: neither
      {"01204504", "Upce"},           // one UPC-E spelling, one article
      {"01204534", "Upce"},
      {"0012000000454", "Upce"},
      {"000096385074", "Ean8"},       // an article and a synonym of it: one article
  };
  for (const auto& c : cases) EXPECT_EQ(shown(lookup, c.code), c.shows) << c.code;
}

using testing_support::ToolRun;

ToolRun runTool(const std::vector<std::string>& args) { return testing_support::runQuorelLookup(args); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every code of the demo shop's list, looked up by quorel-lookup as before
// (--exact) and as now: the same answer, except that each other spelling,
// which found nothing before, now finds the article the list names.
TEST(SpellingLookup, QuorelLookupOnEveryDemoCodeBeforeAndAfter) {
  struct Probe {
    std::string code, kind, descrip;
  };
  std::vector<Probe> probes;
  std::ifstream list(demoShop().file("codigos-demo.txt"));
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Probe p;
    std::getline(fields, p.code, '\t');
    std::getline(fields, p.kind, '\t');
    std::getline(fields, p.descrip, '\t');
    probes.push_back(p);
  }
  ASSERT_GT(probes.size(), 30u);
  std::vector<std::string> args = {datos()};
  for (const Probe& p : probes) args.push_back(p.code);
  std::vector<std::string> exactArgs = args;
  exactArgs.insert(exactArgs.begin(), "--exact");

  const ToolRun before = runTool(exactArgs);
  const ToolRun after = runTool(args);
  ASSERT_EQ(before.status, 0);
  ASSERT_EQ(after.status, 0);
  const std::vector<std::string> b = lines(before.out), a = lines(after.out);
  ASSERT_EQ(b.size(), probes.size());
  ASSERT_EQ(a.size(), probes.size());
  int spellings = 0;
  for (std::size_t i = 0; i < probes.size(); ++i) {
    SCOPED_TRACE(probes[i].code);
    if (probes[i].kind != "grafia") {
      EXPECT_EQ(a[i], b[i]);
      continue;
    }
    ++spellings;
    EXPECT_EQ(b[i], "{\"code\": \"" + probes[i].code + "\", \"found\": false}");
    EXPECT_NE(a[i].find("\"found\": true"), std::string::npos) << a[i];
    EXPECT_NE(a[i].find("\"descrip\": \"" + probes[i].descrip + "\""), std::string::npos) << a[i];
  }
  EXPECT_EQ(spellings, static_cast<int>(shopgen::demoSpellings().size()));
}

// The kiosk's scale layout given to quorel-lookup: the demo's labels print
// their article and weight; a label whose check digit fails finds nothing.
TEST(SpellingLookup, QuorelLookupReadsScaleLabelsByTheSettingsFile) {
  ScratchDir dir("ini");
  testing_support::writeFile(dir.file("Quorel.Ini"),
                             "[Bascula]\r\nPrefijos=2\r\nCodigo=2-7\r\nContenido=Peso\r\nValor=8-12\r\n");
  ASSERT_EQ(shopgen::demoScaleLabels().size(), 2u);
  const ToolRun run = runTool({"--settings", dir.file("Quorel.Ini"), datos(), shopgen::demoScaleLabels()[0].spelling,
                               shopgen::demoScaleLabels()[1].spelling, "2000101012505", "000101"});
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> out = lines(run.out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NE(out[0].find("\"descrip\": \"Pechuga de pollo\""), std::string::npos) << out[0];
  EXPECT_NE(out[0].find("\"precio\": \"          89.90\", \"foto\": \"pechuga-pollo.jpg\", \"medida\": \"Peso: 1.250 KG\"}"),
            std::string::npos)
      << out[0];
  EXPECT_NE(out[1].find("\"descrip\": \"Bistec de res\""), std::string::npos) << out[1];
  EXPECT_NE(out[1].find("\"medida\": \"Peso: 0.750 KG\""), std::string::npos) << out[1];
  EXPECT_EQ(out[2], "{\"code\": \"2000101012505\", \"found\": false}");
  // The article's own code shows no weight.
  EXPECT_NE(out[3].find("\"found\": true"), std::string::npos);
  EXPECT_EQ(out[3].find("\"medida\""), std::string::npos) << out[3];

  // Without the settings a label is a code like any other.
  const ToolRun plain = runTool({datos(), shopgen::demoScaleLabels()[0].spelling});
  EXPECT_EQ(plain.out, "{\"code\": \"2000101012504\", \"found\": false}\n");
}

}  // namespace
