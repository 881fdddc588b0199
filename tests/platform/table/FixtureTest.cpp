// The engine against tables written by other programs (../shared/fixtures):
// every table opens, every tag walks in the order the other runtime walks
// it, every key seeks to the record the index names, memos read whole.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/core/CodePage.h"
#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "tests/platform/table/TableBuilder.h"
#include "tests/platform/table/TableTestSupport.h"

using kit::table::KeyKind;
using kit::table::Table;

namespace {

// Collects every .dbf at any depth under the fixtures directory, sorted so the tables are visited
// in the same order whatever the directory listing order.
std::vector<std::string> fixtureTables() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(testing_support::fixturesDir()))
    if (e.path().extension() == ".dbf") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// One index entry: the record number it names and its raw key bytes.
struct Entry {
  std::uint32_t recno;
  std::string key;
};

// Copies exactly the tag format's key length from each key pointer into a string, so keys can
// later be compared byte by byte. The callback returns true for every entry and collects them all.
std::vector<Entry> walk(Table& t, int tag) {
  std::vector<Entry> out;
  const auto len = t.tag(tag).format().length;
  t.walk(tag, [&](std::uint32_t recno, const unsigned char* key) {
    out.push_back({recno, std::string(reinterpret_cast<const char*>(key), len)});
    return true;
  });
  return out;
}

// Moves the table onto recno to read its deleted mark, so the caller's position is lost; the seek
// that follows repositions the table.
bool deletedRecord(Table& t, std::uint32_t recno) {
  t.goTo(recno);
  return t.deleted();
}

// The single field a key expression names, bare or in UPPER(); -1 otherwise.
int plainField(const kit::table::DbfHeader& h, std::string expr, bool* upper) {
  // After upper-casing, "upper(categoryname)" becomes CATEGORYNAME, which no field matches, so the
  // retry with the first 10 characters finds CATEGORYNA. "UPPER(A)+UPPER(B)" also starts with
  // "UPPER(" and ends with ')', but its inner text "A)+UPPER(B" names no field, so the result is
  // -1.
  expr = kit::upper(kit::trimmed(expr));
  *upper = false;
  if (expr.rfind("UPPER(", 0) == 0 && expr.back() == ')') {
    *upper = true;
    expr = expr.substr(6, expr.size() - 7);
  }
  int i = h.fieldIndex(expr);
  if (i < 0 && expr.size() > 10) i = h.fieldIndex(expr.substr(0, 10));
  return i;
}

// Upper case as Windows-1252 has it (Visual FoxPro's UPPER(); the xBase
// runtime's UPPER() changes only ASCII letters).
std::string upper1252(std::string s) {
  for (char& ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // Lower-case ASCII letters and bytes 0xE0–0xFE except 0xF7 drop by 0x20, so 0xE9 becomes 0xC9.
    // Bytes 0x9A, 0x9C and 0x9E drop by 0x10, and 0xFF becomes 0x9F. Every other byte is
    // unchanged.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<unsigned char>(c - 0x20);
    else if (c == 0x9A || c == 0x9C || c == 0x9E) c = static_cast<unsigned char>(c - 0x10);
    else if (c == 0xFF) c = 0x9F;
    ch = static_cast<char>(c);
  }
  return s;
}

}  // namespace

TEST(Fixtures, EveryTableOpensAndEveryTagListsEveryRecordOnceInKeyOrder) {
  REQUIRE_FIXTURES();
  const auto tables = fixtureTables();
  ASSERT_GE(tables.size(), 20u);
  int tagsChecked = 0;
  for (const auto& path : tables) {
    SCOPED_TRACE(path);
    auto t = Table::open(path);
    const std::uint32_t count = t->recCount();
    // The count the table reports must agree with the record count stored in the header.
    EXPECT_EQ(count, t->header().recordCount);
    for (int tag = 0; tag < t->tagCount(); ++tag) {
      const auto& info = t->tag(tag);
      SCOPED_TRACE(info.name());
      const auto entries = walk(*t, tag);
      // Every record once (no fixture tag has a FOR condition).
      ASSERT_TRUE(info.header().forExpression.empty());
      std::set<std::uint32_t> recnos;
      for (const auto& e : entries) recnos.insert(e.recno);
      // Equal sizes, distinct record numbers, a smallest of 1 and a largest of count together mean
      // each record 1..count appears exactly once.
      EXPECT_EQ(entries.size(), count);
      EXPECT_EQ(recnos.size(), count);
      if (!recnos.empty()) {
        EXPECT_EQ(*recnos.begin(), 1u);
        EXPECT_EQ(*recnos.rbegin(), count);
      }
      // In key order (read backwards for a descending tag), then record order.
      for (std::size_t i = 1; i < entries.size(); ++i) {
        // For a descending tag the pair is swapped, so the same ascending check runs backwards:
        // within equal keys, a descending walk lists the higher record number first.
        const auto& a = info.descending() ? entries[i] : entries[i - 1];
        const auto& b = info.descending() ? entries[i - 1] : entries[i];
        // std::string compares char by char as unsigned char, so this is the byte order of the raw
        // keys.
        ASSERT_TRUE(a.key < b.key || (a.key == b.key && a.recno < b.recno)) << "entry " << i;
      }
      // A key of one plain field is that field's value in the record named.
      bool upper = false;
      const int field = plainField(t->header(), info.header().keyExpression, &upper);
      if (field >= 0) {
        const auto& f = t->header().fields[static_cast<std::size_t>(field)];
        for (const auto& e : entries) {
          t->goTo(e.recno);
          const kit::Value stored = t->field(static_cast<std::size_t>(field));
          const kit::Value key =
              kit::table::keyValue(info.format(), reinterpret_cast<const unsigned char*>(e.key.data()));
          SCOPED_TRACE("record " + std::to_string(e.recno));
          if (stored.isNil()) {
            EXPECT_TRUE(key.isNil());
          } else if (info.format().kind == KeyKind::Character) {
            // The stored text is cut to the key's value length, because a key can be shorter than
            // the field it comes from.
            const std::string s = stored.asText().substr(0, info.format().valueLength());
            const std::string k = kit::rtrimmed(key.asText());
            if (upper)
              EXPECT_TRUE(k == kit::rtrimmed(kit::upper(s)) || k == kit::rtrimmed(upper1252(s))) << k;
            else
              EXPECT_EQ(k, kit::rtrimmed(s));
          } else if (info.format().kind == KeyKind::Numeric) {
            // EXPECT_DOUBLE_EQ allows a difference of a few ulps. Key kinds other than character,
            // numeric and date are not compared here.
            EXPECT_DOUBLE_EQ(key.asNumber(), stored.asNumber());
          } else if (info.format().kind == KeyKind::Date) {
            EXPECT_EQ(key.asDate(), stored.asDate()) << f.name;
          }
        }
      }
      // Seeking each key stands on the first live record holding it.
      t->setOrder(tag);
      // Each run [i, j) of equal keys is sought once. The expected record is the first non-deleted
      // one in walk order, and if every record in the run is deleted, the seek must report not
      // found.
      for (std::size_t i = 0; i < entries.size();) {
        std::size_t j = i;
        std::uint32_t expected = 0;
        for (; j < entries.size() && entries[j].key == entries[i].key; ++j)
          if (!expected && !deletedRecord(*t, entries[j].recno)) expected = entries[j].recno;
        kit::table::SearchKey k;
        k.bytes = entries[i].key;
        const bool found = t->seekKey(k, false);
        EXPECT_EQ(found, expected != 0) << "entry " << i;
        if (found) {
          EXPECT_EQ(t->recNo(), expected) << "entry " << i;
        }
        // Skipping to j moves past the whole run of equal keys, so the next seek uses a new key.
        i = j;
      }
      ++tagsChecked;
    }
  }
  // Across all fixture tables at least 50 tags must have been checked, so an empty or broken
  // fixture set cannot pass silently.
  EXPECT_GE(tagsChecked, 50);
}

TEST(Fixtures, WalksMatchTheOtherRuntime) {
  REQUIRE_FIXTURES();
  const auto dir = testing_support::fixturesDir();
  struct Case {
    const char* keys;
    const char* table;
  } cases[] = {
      {"shop-basic/keys/Articulo.json", "shop-basic/Articulo.dbf"},
      {"shop-basic/keys/ArtSinnm.json", "shop-basic/ArtSinnm.dbf"},
      {"vfp/keys/Data-customer.json", "vfp/Data/customer.dbf"},
      {"vfp/keys/Data-employee.json", "vfp/Data/employee.dbf"},
      {"vfp/keys/Data-orders.json", "vfp/Data/orders.dbf"},
      {"vfp/keys/Data-orditems.json", "vfp/Data/orditems.dbf"},
      {"vfp/keys/Data-products.json", "vfp/Data/products.dbf"},
      {"vfp/keys/Northwind-orderdetails.json", "vfp/Northwind/orderdetails.dbf"},
      {"vfp/keys/Northwind-region.json", "vfp/Northwind/region.dbf"},
      {"vfp/keys/Northwind-shippers.json", "vfp/Northwind/shippers.dbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    // Each key file lists the tags in directory order: name, expressions, flags and the entries as
    // record number and decoded key.
    const auto expected = tabletest::loadKeys((dir / c.keys).string());
    ASSERT_FALSE(expected.empty());
    auto t = Table::open((dir / c.table).string());
    // Same tags in the same order: the directory's.
    ASSERT_EQ(t->tagCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(t->order(), 0) << "the first tag is the active order after opening";
    for (int tag = 0; tag < t->tagCount(); ++tag) {
      const auto& want = expected[static_cast<std::size_t>(tag)];
      const auto& info = t->tag(tag);
      SCOPED_TRACE(want.name);
      EXPECT_EQ(info.name(), want.name);
      EXPECT_EQ(info.header().keyExpression, want.key);
      EXPECT_EQ(info.header().forExpression, want.forExpr);
      EXPECT_EQ(info.unique(), want.unique);
      EXPECT_EQ(info.descending(), want.descending);
      const auto got = walk(*t, tag);
      ASSERT_EQ(got.size(), want.entries.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        // The record number must match at every position, so ties between equal keys must also be
        // broken the same way.
        ASSERT_EQ(got[i].recno, want.entries[i].first) << "entry " << i;
        const kit::Value v =
            kit::table::keyValue(info.format(), reinterpret_cast<const unsigned char*>(got[i].key.data()));
        const QJsonValue& w = want.entries[i].second;
        // Numbers are compared within 1e-9. Dates are compared as DTOS strings, and anything else
        // as UTF-8 text after trimming and conversion from the table's code page.
        if (w.isDouble()) {
          ASSERT_TRUE(v.isNumber()) << "entry " << i;
          EXPECT_NEAR(v.asNumber(), w.toDouble(), 1e-9) << "entry " << i;
        } else if (info.format().kind == KeyKind::Date) {
          EXPECT_EQ(v.asDate().dtos(), w.toString().toStdString()) << "entry " << i;
        } else {
          ASSERT_TRUE(v.isText()) << "entry " << i;
          EXPECT_EQ(kit::toUtf8(kit::rtrimmed(v.asText()), t->codePage()), w.toString().toStdString())
              << "entry " << i;
        }
      }
    }
  }
}

// The kiosk's lookup, as the other runtime answered it for each probe code:
// the code (15 positions) on Articulo's Codigo, else a synonym on ArtSinnm's
// Sinonimo and its article.
TEST(Fixtures, ProbeCodesFindTheArticlesTheOtherRuntimeFound) {
  REQUIRE_FIXTURES();
  QFile f(QString::fromStdString(tabletest::fixture("shop-basic/expected.json")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QJsonArray probes = QJsonDocument::fromJson(f.readAll()).array();
  ASSERT_GT(probes.size(), 30);

  auto source = std::make_shared<kit::TCdxDataSource>();
  source->cConnect = tabletest::fixture("shop-basic");
  source->Create();
  auto open = [&](const char* name) {
    auto ds = std::make_shared<kit::TDbfDataSet>();
    ds->oDataSource = source;
    ds->cName = name;
    ds->lOpen = true;
    ds->lDisplayErrors = false;
    ds->Create();
    return ds;
  };
  auto articulos = open("Articulo");
  auto sinonimos = open("ArtSinnm");
  ASSERT_TRUE(articulos->lOpen);
  ASSERT_TRUE(sinonimos->lOpen);

  for (const auto& p : probes) {
    const QJsonObject probe = p.toObject();
    // The probe's UTF-8 code is turned back into table bytes before seeking.
    const std::string code = kit::fromUtf8(probe["code"].toString().toStdString());
    SCOPED_TRACE(code);
    // The key is cut or padded to exactly 15 positions: a 13-digit code gains two blanks, and a
    // 20-character code loses its last five.
    std::string key = code.substr(0, 15);
    key.resize(15, ' ');
    articulos->OrdSetFocus("Codigo");
    bool found = articulos->Seek(kit::Value(key));
    if (!found) {
      sinonimos->OrdSetFocus("Sinonimo");
      // Only a synonym found in ArtSinnm leads on to a second seek, on Articulo's Codigo order,
      // with the synonym's CODIGO value; that seek's result becomes the answer.
      if (sinonimos->Seek(kit::Value(key)))
        found = articulos->Seek(sinonimos->Get("CODIGO"));
    }
    // A wrong found/not-found answer stops the test here, since the record checks below only apply
    // when the answers agree.
    ASSERT_EQ(found, probe["found"].toBool());
    if (!found) continue;
    EXPECT_EQ(articulos->RecNo(), static_cast<std::uint32_t>(probe["recno"].toInt()));
    EXPECT_EQ(kit::toUtf8(kit::rtrimmed(articulos->Get("DESCRIP").asText()), articulos->CodePage()),
              probe["descrip"].toString().toStdString());
    EXPECT_EQ(kit::rtrimmed(articulos->Get("UNIMEDIDA").asText()), probe["unimedida"].toString().toStdString());
  }
}

// Every memo of the fixtures reads as the bytes its block holds, whole.
TEST(Fixtures, MemosReadWhole) {
  REQUIRE_FIXTURES();
  int memos = 0;
  for (const auto& path : fixtureTables()) {
    auto t = Table::open(path);
    if (!t->memo()) continue;
    SCOPED_TRACE(path);
    // The memo path replaces the last four characters, ".dbf", with ".fpt".
    std::string fptPath = path.substr(0, path.size() - 4) + ".fpt";
    const std::string fpt = testing_support::readFile(fptPath);
    // The block size is a big-endian 16-bit value at bytes 6 and 7 of the memo header; bytes 00 40
    // give 64.
    const unsigned blockSize = (static_cast<unsigned char>(fpt[6]) << 8) | static_cast<unsigned char>(fpt[7]);
    for (std::uint32_t r = 1; r <= t->recCount(); ++r) {
      t->goTo(r);
      for (std::size_t i = 0; i < t->header().fields.size(); ++i) {
        const auto& f = t->header().fields[i];
        if (!f.isMemo()) continue;
        // memoBlock reads the block number from the current record's bytes for this field.
        const std::uint32_t block = kit::table::memoBlock(f, t->record());
        const kit::Value v = t->field(i);
        if (v.isNil()) continue;
        std::string want;
        // Block 0 means the record has no memo, so the field must read as empty text. Only the
        // non-empty memos are counted.
        if (block) {
          const std::size_t at = static_cast<std::size_t>(block) * blockSize;
          // A block's bytes 4–7 hold the data length big-endian, and the data starts at byte 8; a
          // length of 00 00 00 1C reads 28 bytes.
          const std::uint32_t len = (static_cast<std::uint32_t>(static_cast<unsigned char>(fpt[at + 4])) << 24) |
                                    (static_cast<std::uint32_t>(static_cast<unsigned char>(fpt[at + 5])) << 16) |
                                    (static_cast<std::uint32_t>(static_cast<unsigned char>(fpt[at + 6])) << 8) |
                                    static_cast<unsigned char>(fpt[at + 7]);
          want = fpt.substr(at + 8, len);
          ++memos;
        }
        EXPECT_EQ(v.asText(), want) << "record " << r << " field " << f.name;
      }
    }
  }
  // More than 30 non-empty memos must have been compared across the fixtures.
  EXPECT_GT(memos, 30);

  auto t = Table::open(tabletest::fixture("shop-basic/Articulo.dbf"));
  t->goTo(1);
  const int notas = t->header().fieldIndex("NOTAS");
  // One known memo is also checked as text, after conversion from the table's code page.
  EXPECT_EQ(kit::toUtf8(t->field(static_cast<std::size_t>(notas)).asText(), t->codePage()),
            "Refrigerar después de abrir.");
}
