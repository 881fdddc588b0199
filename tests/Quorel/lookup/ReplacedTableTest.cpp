// Tables replaced on disk while a lookup keeps running: a copy renamed over
// a table or its index (what rsync, backup restores and programs that
// rebuild a table into a new file do), and a data folder moved away and
// restored. A long-lived quorel-lookup, a real process reading codes from
// its standard input, must show what the paths hold now, from the first
// lookup made a second or more after the change.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/table/DataSet.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "tests/support/Process.h"
#include "tests/support/RddSupport.h"
#include "tools/shopgen/ShopTables.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLeche = "7501055300075";  // PRECIO1 26.50 .. PRECIOMIN 24.00, no tax
constexpr const char* kLecheSinonimo = "7501055300105";

// quorel-lookup over a data folder, kept running: each ask() writes one code
// to its standard input and reads the one JSON line it answers.
class LookupProcess {
 public:
  explicit LookupProcess(const std::string& dataDir)
      : child_({std::string(QUOREL_BINARY_DIR) + "/tools/quorel-lookup/quorel-lookup", dataDir},
               testing_support::ErrorOutput::Discarded) {}

  // The answer to one code; an empty object when the tool did not answer
  // within 20 seconds.
  QJsonObject ask(const std::string& code) {
    if (!child_.started()) return {};
    child_.send(code);
    return QJsonDocument::fromJson(QByteArray::fromStdString(child_.readLine(20000))).object();
  }

 private:
  testing_support::Child child_;
};

std::string price(const QJsonObject& answer) { return answer.value("precio").toString().trimmed().toStdString(); }

// Waits until a lookup made now is one made a second or more after the change.
void letTheCheckComeDue() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

// The demo shop's tables in root/Datos and a staging folder beside it where
// the new versions of files are made before they are renamed into place.
struct Shop {
  testing_support::ScratchDir root{"replaced"};
  fs::path datos = root.path() / "Datos";
  fs::path staging = root.path() / "staging";

  Shop() {
    shopgen::DemoOptions options;
    options.date = kit::Date::fromYmd(2024, 1, 1);
    shopgen::writeDemoShop(root.str(), options);
    fs::create_directories(staging);
  }
  std::string dataDir() const { return datos.string() + "/"; }

  // Copies a table's files to the staging folder.
  void stage(const std::string& table) const {
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
      if (fs::exists(datos / (table + ext)))
        fs::copy_file(datos / (table + ext), staging / (table + ext), fs::copy_options::overwrite_existing);
  }
  // Renames a staged file over the live one.
  void putInPlace(const std::string& file) const { fs::rename(staging / file, datos / file); }
};

}  // namespace

TEST(ReplacedTable, ALongLivedLookupSeesEachReplacement) {
  struct Case {
    const char* what;
    const char* code;
    // Makes the new version in the staging folder (and may write the live
    // table in place, as the inventory system does) and renames it over.
    void (*replace)(const Shop&, std::uint32_t lecheRecno);
    const char* before;  // "precio" before, or "-" for not found
    const char* after;
  };
  const Case cases[] = {
      {"a price changed in a copy renamed over the DBF", kLeche,
       [](const Shop& s, std::uint32_t recno) {
         s.stage("Articulo");
         dbfw::rewriteRecord((s.staging / "Articulo").string(), recno, {{"PRECIO1", kit::Value(99.99)}});
         s.putInPlace("Articulo.dbf");
       },
       "26.50", "99.99"},
      {"an article appended in place, then a rebuilt index renamed over the CDX", "7509999999994",
       [](const Shop& s, std::uint32_t) {
         {
           dbfw::TableEditor live((s.datos / "Articulo").string());
           live.append({kit::Value("7509999999994"), kit::Value("Art\xED" "culo nuevo"), kit::Value("PZA"),
                        kit::Value(5.0), kit::Value(12.0)});
         }
         s.stage("Articulo");
         dbfw::TableEditor((s.staging / "Articulo").string()).rebuildIndex();
         s.putInPlace("Articulo.cdx");
       },
       "-", "12.00"},
      {"the price level changed in a copy of Params renamed over it", kLeche,
       [](const Shop& s, std::uint32_t) {
         s.stage("Params");
         dbfw::rewriteRecord((s.staging / "Params").string(), 1, {{"PRECIOVTA", kit::Value(2.0)}});
         s.putInPlace("Params.dbf");
       },
       "26.50", "26.00"},
      {"a synonym added to a rebuilt copy of ArtSinnm renamed over it", "7509999999987",
       [](const Shop& s, std::uint32_t) {
         s.stage("ArtSinnm");
         {
           dbfw::TableEditor copy((s.staging / "ArtSinnm").string());
           copy.append({kit::Value("7509999999987"), kit::Value(kLeche)});
           copy.rebuildIndex();
         }
         s.putInPlace("ArtSinnm.dbf");
         s.putInPlace("ArtSinnm.cdx");
       },
       "-", "26.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shop shop;
    LookupProcess lookup(shop.dataDir());
    const QJsonObject leche = lookup.ask(kLeche);
    ASSERT_TRUE(leche.value("found").toBool());
    const QJsonObject before = lookup.ask(c.code);
    if (std::string(c.before) == "-")
      EXPECT_FALSE(before.value("found").toBool(true));
    else
      EXPECT_EQ(price(before), c.before);

    c.replace(shop, static_cast<std::uint32_t>(leche.value("recno").toInt()));
    letTheCheckComeDue();
    const QJsonObject after = lookup.ask(c.code);
    EXPECT_TRUE(after.value("found").toBool());
    EXPECT_FALSE(after.contains("error"));
    EXPECT_EQ(price(after), c.after);
    // And it stays on the new files.
    EXPECT_EQ(price(lookup.ask(c.code)), c.after);
  }
}

TEST(ReplacedTable, DataFolderMovedAwayIsUnreadableUntilARestoredCopyIsInPlace) {
  Shop shop;
  LookupProcess lookup(shop.dataDir());
  const QJsonObject leche = lookup.ask(kLeche);
  ASSERT_EQ(price(leche), "26.50");

  const fs::path away = shop.root.path() / "Datos.old";
  fs::rename(shop.datos, away);
  letTheCheckComeDue();
  for (int attempt = 0; attempt < 2; ++attempt) {
    const QJsonObject r = lookup.ask(kLeche);
    EXPECT_FALSE(r.value("found").toBool(true));
    EXPECT_TRUE(r.contains("error")) << "the unreadable-tables outcome, not a code that does not exist";
  }

  // A restored copy (here with another price, to tell it from the old one).
  fs::copy(away, shop.datos);
  dbfw::rewriteRecord((shop.datos / "Articulo").string(), static_cast<std::uint32_t>(leche.value("recno").toInt()),
                      {{"PRECIO1", kit::Value(31.0)}});
  fs::remove_all(away);
  const QJsonObject restored = lookup.ask(kLeche);
  EXPECT_TRUE(restored.value("found").toBool());
  EXPECT_EQ(price(restored), "31.00");
  EXPECT_EQ(price(lookup.ask(kLecheSinonimo)), "31.00");
}

// The engine's own look at its paths, file by file: a copy renamed over it
// and a removal are seen; writing inside the file is not a replacement.
TEST(ReplacedTable, DataSetTellsWhichFilesWereReplaced) {
  for (const char* file : {"Articulo.dbf", "Articulo.cdx", "Articulo.fpt"}) {
    SCOPED_TRACE(file);
    Shop shop;
    rdd_test::ScopedAppData app;
    auto source = std::make_shared<kit::TCdxDataSource>();
    source->cConnect = shop.dataDir();
    source->Create();
    kit::TDbfDataSet table;
    table.oDataSource = source;
    table.cName = "Articulo";
    table.lOpen = true;
    table.Create();
    ASSERT_TRUE(table.lOpen);
    EXPECT_FALSE(table.Replaced());

    dbfw::rewriteRecord((shop.datos / "Articulo").string(), 2, {{"PRECIO1", kit::Value(27.0)}});
    EXPECT_FALSE(table.Replaced()) << "changed in place";

    shop.stage("Articulo");
    shop.putInPlace(file);
    EXPECT_TRUE(table.Replaced());
    table.Close();
    table.Open();
    EXPECT_FALSE(table.Replaced());

    fs::remove(shop.datos / file);
    EXPECT_TRUE(table.Replaced());
  }
}
