// The compound index the writer produces: key encodings, headers, packed
// leaves and interior nodes, checked with the tests' own reader.
#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "tools/dbfwriter/CdxNodes.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "tests/writer/FormatReaders.h"
#include "platform/table/IndexKey.h"
#include "tests/support/TestSupport.h"

namespace {

using dbfw::FieldType;
using dbfw::TableDef;
using dbfw::TableWriter;
using testing_support::ScratchDir;

std::string hex(const unsigned char* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string numericKey(double v) {
  unsigned char k[8];
  kit::table::encodeSortableDouble(v, k);
  return std::string(reinterpret_cast<char*>(k), 8);
}

TEST(CdxKeys, NumericAndDateKeysSortAsTheirValues) {
  // Ascending values; equal neighbours must give equal keys.
  const double values[] = {-1e300, -1e10, -1234.5, -5, -1.5, -0.5, -1e-9, 0, -0.0, 1e-9, 0.004, 0.5, 1, 15.05, 116,
                           1000000, 1e10, 1e300};
  for (std::size_t i = 1; i < std::size(values); ++i) {
    const std::string a = numericKey(values[i - 1]), b = numericKey(values[i]);
    if (values[i - 1] == values[i]) EXPECT_EQ(a, b) << values[i];
    else EXPECT_LT(a, b) << values[i - 1] << " < " << values[i];
    unsigned char k[8];
    std::memcpy(k, b.data(), 8);
    EXPECT_EQ(kit::table::decodeSortableDouble(k), values[i] == 0 ? 0.0 : values[i]);
  }
  const struct {
    double value;
    const char* bytes;
  } known[] = {{0, "8000000000000000"}, {-5, "3febffffffffffff"}, {116, "c05d000000000000"},
               {0.5, "bfe0000000000000"}, {1000000, "c12e848000000000"}};
  for (const auto& k : known) {
    const std::string key = numericKey(k.value);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(key.data()), 8), k.bytes) << k.value;
  }

  const kit::Date dates[] = {kit::Date{}, kit::Date::fromYmd(1, 1, 1), kit::Date::fromYmd(1899, 12, 31),
                             kit::Date::fromYmd(2024, 2, 2), kit::Date::fromYmd(2024, 12, 24),
                             kit::Date::fromYmd(9999, 12, 31)};
  std::string prev;
  for (const kit::Date d : dates) {
    unsigned char k[8];
    kit::table::encodeSortableDouble(d.julian, k);
    const std::string key(reinterpret_cast<char*>(k), 8);
    EXPECT_LT(prev, key) << d.dtos();
    prev = key;
  }
  unsigned char k[8];
  kit::table::encodeSortableDouble(kit::Date{}.julian, k);
  EXPECT_EQ(hex(k, 8), "8000000000000000");  // the empty date is day 0
  kit::table::encodeSortableDouble(kit::Date::fromYmd(2024, 12, 24).julian, k);
  EXPECT_EQ(hex(k, 8), "c142c5fe80000000");  // Julian day 2460669
}

// A table of a few records and tags over every kind of key.
struct SmallTable {
  ScratchDir dir{"cdx"};
  readers::Dbf dbf;
  readers::Cdx cdx;

  explicit SmallTable(std::vector<dbfw::TagDef> tags) {
    TableDef s;
    s.fields = {{"CODIGO", FieldType::Character, 6}, {"LINEA", FieldType::Character, 3},
                {"PRECIO", FieldType::Numeric, 8, 2}, {"ALTA", FieldType::Date},
                {"ACTIVO", FieldType::Logical}};
    s.tags = std::move(tags);
    TableWriter w(dir.file("T"), s);
    const kit::Date d1 = kit::Date::fromYmd(2024, 3, 1), d2 = kit::Date::fromYmd(2023, 7, 9);
    w.append({"b2", "LAC", 10, d1, true});
    w.append({"A1", "ABA", -2.5, d2, true});
    w.append({"a1", "LAC", 0, kit::Value(), false}, true);
    w.append({"B2", "ABA", 10, d1, true});
    w.append({"", "", kit::Value(), d2, false});
    w.append({"A1", "LAC", 99.99, d1, true});
    w.finish();
    dbf = readers::readDbf(dir.file("T.dbf"));
    cdx = readers::readCdx(dir.file("T.cdx"), {"ALTAS"});
  }

  std::vector<std::uint32_t> order(const std::string& tag) const {
    std::vector<std::uint32_t> r;
    for (const readers::Entry& e : cdx.tag(tag).entries) r.push_back(e.recno);
    return r;
  }
};

TEST(CdxIndex, TagsHoldEveryRecordInKeyOrder) {
  const SmallTable t({{"Codigo", "CODIGO"},
                      {"Upper", "UPPER(CODIGO)"},
                      {"Linea", "LINEA+CODIGO"},
                      {"Precio", "PRECIO"},
                      {"Alta", "ALTA"},
                      {"Altas", "DTOS(ALTA)+LINEA"}});
  using V = std::vector<std::uint32_t>;
  EXPECT_EQ(t.order("CODIGO"), (V{5, 2, 6, 4, 3, 1}));  // blank, "A1", "A1", "B2", "a1", "b2": bytes, ties by record
  EXPECT_EQ(t.order("UPPER"), (V{5, 2, 3, 6, 1, 4}));
  EXPECT_EQ(t.order("LINEA"), (V{5, 2, 4, 6, 3, 1}));
  EXPECT_EQ(t.order("PRECIO"), (V{2, 3, 5, 1, 4, 6}));  // a blank number is 0
  EXPECT_EQ(t.order("ALTA"), (V{3, 2, 5, 1, 4, 6}));    // the empty date first
  EXPECT_EQ(t.order("ALTAS"), (V{3, 5, 2, 4, 1, 6}));  // "20230709   " before "20230709ABA"
  EXPECT_EQ(t.cdx.tag("UPPER").entries[1].key, "A1    ");
  EXPECT_EQ(t.cdx.tag("LINEA").entries[1].key, "ABAA1    ");
  EXPECT_EQ(t.cdx.tag("LINEA").keyLength, 9);
  EXPECT_EQ(t.cdx.tag("ALTAS").keyLength, 11);
  EXPECT_EQ(t.cdx.tag("ALTAS").entries[0].key, "        LAC");
  EXPECT_EQ(t.cdx.tag("PRECIO").entries[0].key, numericKey(-2.5));
}

TEST(CdxIndex, HeadersCarryOptionsFlagsAndExpressionsAsWritten) {
  const SmallTable t({{"Codigo", "Codigo"},
                      {"Unico", "LINEA", false, true},
                      {"Baja", "PRECIO", true, false},
                      {"Activos", "CODIGO", false, false, "ACTIVO"},
                      {"Vivos", "upper(codigo)", false, false, ".NOT. DELETED()"}});
  const readers::Cdx& c = t.cdx;
  EXPECT_EQ(c.directory.root, 0x400u);
  EXPECT_EQ(c.directory.keyLength, 10);
  EXPECT_EQ(c.directory.options, 0xE0);
  EXPECT_EQ(c.directory.expression, "");
  EXPECT_EQ(c.directory.forExpression, "");
  // The directory lists tag names in order; the headers stay in creation order.
  std::vector<std::string> names;
  for (const auto& tag : c.tags) names.push_back(tag.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ACTIVOS", "BAJA", "CODIGO", "UNICO", "VIVOS"}));
  EXPECT_EQ(c.tag("CODIGO").header, 0x600u);
  EXPECT_LT(c.tag("CODIGO").header, c.tag("UNICO").header);
  EXPECT_LT(c.tag("BAJA").header, c.tag("ACTIVOS").header);

  const struct {
    const char* tag;
    unsigned char options;
    bool descending;
    const char* expr;
    const char* forExpr;
    std::vector<std::uint32_t> records;
  } want[] = {
      {"CODIGO", 0x60, false, "Codigo", "", {5, 2, 6, 4, 3, 1}},
      {"UNICO", 0x61, false, "LINEA", "", {5, 2, 1}},  // the first record of each key
      {"BAJA", 0x60, true, "PRECIO", "", {2, 3, 5, 1, 4, 6}},  // stored ascending, read backwards
      {"ACTIVOS", 0x68, false, "CODIGO", "ACTIVO", {2, 6, 4, 1}},
      {"VIVOS", 0x68, false, "upper(codigo)", ".NOT. DELETED()", {5, 2, 6, 1, 4}},
  };
  for (const auto& w : want) {
    const readers::CdxTree& tag = c.tag(w.tag);
    EXPECT_EQ(tag.options, w.options) << w.tag;
    EXPECT_EQ(tag.descending, w.descending) << w.tag;
    EXPECT_EQ(tag.expression, w.expr) << w.tag;
    EXPECT_EQ(tag.forExpression, w.forExpr) << w.tag;
    EXPECT_EQ(t.order(w.tag), w.records) << w.tag;
    EXPECT_EQ(tag.counter, 0u);
    EXPECT_EQ(tag.root, tag.header + 1024) << "a small tag is one root leaf after its header";
  }
}

TEST(CdxIndex, AnEmptyTableHasAnEmptyRootLeafPerTag) {
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"CODIGO", FieldType::Character, 15}};
  s.tags = {{"Codigo", "CODIGO"}};
  TableWriter w(dir.file("T"), s);
  w.finish();
  const readers::Cdx c = readers::readCdx(dir.file("T.cdx"));
  ASSERT_EQ(c.tags.size(), 1u);
  EXPECT_TRUE(c.tags[0].entries.empty());
  EXPECT_EQ(c.bytes.size(), 1024u + 512 + 1024 + 512);
  EXPECT_EQ(readers::le(c.bytes, c.tags[0].root + 12, 2), 488u);
}

TEST(CdxIndex, ManyTagsMakeADirectoryTree) {
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"A", FieldType::Character, 4}};
  for (int i = 0; i < 120; ++i) s.tags.push_back({"T" + std::to_string(1000 + i * 37 % 120), "A"});
  TableWriter w(dir.file("T"), s);
  w.append({"x"});
  w.finish();
  const readers::Cdx c = readers::readCdx(dir.file("T.cdx"));
  EXPECT_EQ(c.tags.size(), 120u);
  EXPECT_GE(c.directory.depth, 2);
  EXPECT_EQ(c.tags.front().name, "T1000");
  EXPECT_EQ(c.tags.back().name, "T1119");
  for (const auto& tag : c.tags) ASSERT_EQ(tag.entries.size(), 1u) << tag.name;
}

TEST(CdxIndex, DuplicateAndTrailingCountsSurviveNodeBoundaries) {
  // Keys with long shared prefixes, many duplicates and many blanks, over
  // hundreds of leaves: every key must come back whole.
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"K", FieldType::Character, 30}};
  s.tags = {{"K", "K"}};
  std::vector<std::string> keys;
  std::mt19937 rng(7);
  TableWriter w(dir.file("T"), s);
  for (int i = 0; i < 60000; ++i) {
    std::string k = "PREFIJO-COMUN-" + std::to_string(rng() % 5000);
    k.resize(rng() % 3 == 0 ? 14 : k.size());
    keys.push_back(k);
    w.append({k});
  }
  w.finish();
  const readers::Cdx c = readers::readCdx(dir.file("T.cdx"));
  const readers::CdxTree& t = c.tag("K");
  ASSERT_EQ(t.entries.size(), keys.size());
  EXPECT_GE(t.depth, 3);
  for (const readers::Entry& e : t.entries) {
    std::string want = keys[e.recno - 1];
    want.resize(30, ' ');
    ASSERT_EQ(e.key, want) << "record " << e.recno;
  }
}

TEST(CdxIndex, AMillionKeysMakeAValidMultiLevelTree) {
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"N", FieldType::Numeric, 12, 3}};
  s.tags = {{"N", "N"}, {"Unico", "N", false, true}};
  constexpr std::uint32_t kCount = 1000000;
  std::vector<double> values(kCount);
  std::mt19937 rng(11);
  {
    TableWriter w(dir.file("T"), s);
    std::vector<kit::Value> row(1);
    for (std::uint32_t i = 0; i < kCount; ++i) {
      values[i] = static_cast<double>(static_cast<int>(rng() % 2000000) - 1000000) / 8;  // duplicates and negatives
      row[0] = values[i];
      w.append(row);
    }
    w.finish();
  }
  const readers::Cdx c = readers::readCdx(dir.file("T.cdx"));
  const readers::CdxTree& t = c.tag("N");
  ASSERT_EQ(t.entries.size(), kCount);
  EXPECT_GE(t.depth, 3);
  // Record numbers need 20 bits: the leaves use 4-byte entries.
  EXPECT_EQ(static_cast<unsigned char>(c.bytes[t.leaves.back() + 23]), 4);
  std::vector<bool> seen(kCount + 1);
  for (const readers::Entry& e : t.entries) {
    ASSERT_FALSE(seen[e.recno]);
    seen[e.recno] = true;
    unsigned char k[8];
    std::memcpy(k, e.key.data(), 8);
    ASSERT_EQ(kit::table::decodeSortableDouble(k), values[e.recno - 1]) << "record " << e.recno;
  }
  std::vector<double> distinct(values);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(c.tag("UNICO").entries.size(), distinct.size());
}

TEST(CdxNodes, LeafPackingWidensOnlyWhenRecordNumbersNeedIt) {
  const struct {
    int keyLength;
    std::uint32_t maxRecno;
    int recBits, countBits, bytes;
  } cases[] = {
      {15, 30, 16, 4, 3}, {40, 30, 12, 6, 3}, {20, 30, 14, 5, 3}, {8, 30, 16, 4, 3}, {10, 0x1E00, 16, 4, 3},
      {6, 1078, 18, 3, 3}, {15, 65535, 16, 4, 3}, {15, 65536, 24, 4, 4}, {40, 1000000, 20, 6, 4},
      {240, 1000000, 24, 8, 5}, {8, 0xFFFFFFFFu, 32, 4, 5},
  };
  for (const auto& c : cases) {
    const dbfw::LeafPacking p = dbfw::leafPackingFor(c.keyLength, c.maxRecno);
    EXPECT_EQ(p.recBits, c.recBits) << c.keyLength << "/" << c.maxRecno;
    EXPECT_EQ(p.countBits, c.countBits) << c.keyLength << "/" << c.maxRecno;
    EXPECT_EQ(p.bytes, c.bytes) << c.keyLength << "/" << c.maxRecno;
  }
}

}  // namespace
