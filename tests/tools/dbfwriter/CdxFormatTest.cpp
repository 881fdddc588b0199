// The compound index the writer produces: key encodings, headers, packed
// leaves and interior nodes against bytes written out here, and every tag
// read back through the table engine.
#include <algorithm>
#include <memory>
#include <random>
#include <string_view>

#include "tools/dbfwriter/CdxNodes.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "platform/table/IndexKey.h"
#include "tests/support/TestSupport.h"
#include "tests/platform/table/TableBuilder.h"
#include "tests/tools/dbfwriter/ReadBack.h"

namespace {

using dbfw::FieldType;
using dbfw::TableDef;
using dbfw::TableWriter;
using readback::be32Bytes;
using readback::hex;
using readback::le32Bytes;
using testing_support::ScratchDir;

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
    EXPECT_EQ(kit::table::decodeSortableDouble(reinterpret_cast<const unsigned char*>(b.data())),
              values[i] == 0 ? 0.0 : values[i]);
  }
  // Written out by hand: a date is its Julian day, the empty date day 0.
  const struct {
    double value;
    const char* bytes;
  } known[] = {{0, "8000000000000000"},
               {-5, "3febffffffffffff"},
               {116, "c05d000000000000"},
               {0.5, "bfe0000000000000"},
               {1000000, "c12e848000000000"},
               {kit::Date{}.julian, "8000000000000000"},
               {static_cast<double>(kit::Date::fromYmd(2024, 12, 24).julian), "c142c5fe80000000"}};  // Julian day 2460669
  for (const auto& k : known) EXPECT_EQ(hex(numericKey(k.value)), k.bytes) << k.value;

  const kit::Date dates[] = {kit::Date{}, kit::Date::fromYmd(1, 1, 1), kit::Date::fromYmd(1899, 12, 31),
                             kit::Date::fromYmd(2024, 2, 2), kit::Date::fromYmd(2024, 12, 24),
                             kit::Date::fromYmd(9999, 12, 31)};
  std::string prev;
  for (const kit::Date d : dates) {
    const std::string key = numericKey(d.julian);
    EXPECT_LT(prev, key) << d.dtos();
    prev = key;
  }
}

// Bytes from hexadecimal digits (blanks between them ignored).
std::string unhex(std::string_view digits) {
  std::string out;
  int high = -1;
  for (const char c : digits) {
    if (c == ' ') continue;
    const int v = c <= '9' ? c - '0' : c - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  return out;
}

// A 512-byte node: its first bytes, zeros, then its last bytes.
std::string node(const std::string& head, const std::string& tail) {
  return head + std::string(512 - head.size() - tail.size(), '\0') + tail;
}

// A tag header as the format lays it out: root, no free list, update
// counter, key length, options, signature 1; at 502 the descending flag
// and where the FOR and the key expression lie in the pool from 512 (key
// expression first, each ending in a NUL).
std::string tagHeader(std::uint32_t root, int keyLength, unsigned char options, bool descending,
                      const std::string& expr, const std::string& forExpr) {
  std::string h = le32Bytes(root) + std::string(8, '\0');
  h += static_cast<char>(keyLength);
  h += '\0';
  h += static_cast<char>(options);
  h += '\x01';
  h += std::string(502 - 16, '\0');
  const auto keyLen = static_cast<char>(expr.size() + 1), forLen = static_cast<char>(forExpr.size() + 1);
  h += std::string{static_cast<char>(descending), 0, keyLen, 0, forLen, 0, 0, 0, keyLen, 0};
  h += expr + '\0' + forExpr + '\0';
  return h + std::string(1024 - h.size(), '\0');
}

// A table of a few records and tags over every kind of key.
struct SmallTable {
  ScratchDir dir{"cdx"};
  std::unique_ptr<readback::Table> table;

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
    table = std::make_unique<readback::Table>(dir.file("T"));
    table->checkIndex();
  }

  std::vector<std::uint32_t> order(const std::string& tag) const { return table->order(tag); }
  std::string cdx() const { return testing_support::readFile(dir.file("T.cdx")); }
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
  EXPECT_EQ(t.table->entries("UPPER")[1].key, "A1    ");
  EXPECT_EQ(t.table->entries("LINEA")[1].key, "ABAA1    ");
  EXPECT_EQ(t.table->tagHeader("LINEA").keyLength, 9);
  EXPECT_EQ(t.table->tagHeader("ALTAS").keyLength, 11);
  EXPECT_EQ(t.table->entries("ALTAS")[0].key, "        LAC");
  EXPECT_EQ(hex(t.table->entries("PRECIO")[0].key), "3ffbffffffffffff");  // -2.5, every bit flipped
}

TEST(CdxIndex, HeadersCarryOptionsFlagsAndExpressionsAsWritten) {
  const SmallTable t({{"Codigo", "Codigo"},
                      {"Unico", "LINEA", false, true},
                      {"Baja", "PRECIO", true, false},
                      {"Activos", "CODIGO", false, false, "ACTIVO"},
                      {"Vivos", "upper(codigo)", false, false, ".NOT. DELETED()"}});
  // The directory lists tag names in order; the headers stay in creation
  // order, each followed by its one root leaf.
  EXPECT_EQ(t.table->tagNames(), (std::vector<std::string>{"ACTIVOS", "BAJA", "CODIGO", "UNICO", "VIVOS"}));
  const struct {
    const char* tag;
    std::uint32_t header;
    unsigned char options;
    bool descending;
    const char* expr;
    const char* forExpr;
    std::vector<std::uint32_t> records;
  } want[] = {
      {"CODIGO", 0x600, 0x60, false, "Codigo", "", {5, 2, 6, 4, 3, 1}},
      {"UNICO", 0xC00, 0x61, false, "LINEA", "", {5, 2, 1}},  // the first record of each key
      {"BAJA", 0x1200, 0x60, true, "PRECIO", "", {2, 3, 5, 1, 4, 6}},  // stored ascending, read backwards
      {"ACTIVOS", 0x1800, 0x68, false, "CODIGO", "ACTIVO", {2, 6, 4, 1}},
      {"VIVOS", 0x1E00, 0x68, false, "upper(codigo)", ".NOT. DELETED()", {5, 2, 6, 1, 4}},
  };
  const std::string cdx = t.cdx();
  for (const auto& w : want) {
    const kit::table::CdxTagHeader& h = t.table->tagHeader(w.tag);
    EXPECT_EQ(t.table->tagOffset(w.tag), w.header) << w.tag;
    EXPECT_EQ(h.options, w.options) << w.tag;
    EXPECT_EQ(h.descending, w.descending) << w.tag;
    EXPECT_EQ(h.keyExpression, w.expr) << w.tag;
    EXPECT_EQ(h.forExpression, w.forExpr) << w.tag;
    EXPECT_EQ(h.counter, 0u) << w.tag;
    EXPECT_EQ(t.order(w.tag), w.records) << w.tag;
    EXPECT_EQ(hex(cdx.substr(w.header, 1024)),
              hex(tagHeader(w.header + 1024, h.keyLength, w.options, w.descending, w.expr, w.forExpr)))
        << w.tag;
  }

  // The directory: its header, and its one root leaf at 0x400 holding the
  // names (10 bytes, blank-filled) with their headers' offsets: 3-byte
  // entries of 16 bits of offset, 4 of shared and 4 of trailing count.
  EXPECT_EQ(hex(cdx.substr(0, 1024)), hex(tagHeader(0x400, 10, 0xE0, false, "", "")));
  const std::string dirLeaf = node(unhex("0300 0500 ffffffff ffffffff be01 ffff0000 0f 0f 10 04 04 03"
                                         "001830 001260 000640 000c50 001e50"),
                                   "VIVOSUNICOCODIGOBAJAACTIVOS");
  EXPECT_EQ(hex(cdx.substr(0x400, 512)), hex(dirLeaf));
}

// Leaves written out by hand: the keys of each kind (characters, numbers
// below, at and above zero, dates) in their sortable bytes, and the packing
// of record number, shared and trailing count.
TEST(CdxIndex, LeavesHoldTheKeysPackedAsTheFormatSays) {
  const struct {
    const char* what;
    FieldType type;
    int length, decimals;
    std::vector<kit::Value> values;  // one record each
    const char* head;                // the leaf's first bytes: header and entries
    std::string tail;                // the key bytes at its end
  } cases[] = {
      // "AB    ", "AB  X ", "ABC   ": the second shares only "AB", the stored
      // part of the first, though "AB  " is common to both.
      {"characters",
       FieldType::Character, 6, 0,
       {"AB", "AB  X", "ABC"},
       "0300 0300 ffffffff ffffffff d901 ffff0300 07 07 12 03 03 03  010080 020028 030068",
       "C  XAB"},
      // -5, 0, 116 and 0.5: -5 has every bit flipped, the others the sign
      // bit; the trailing zero bytes are not stored.
      {"numbers",
       FieldType::Numeric, 8, 2,
       {-5, 0, 116, 0.5},
       "0300 0400 ffffffff ffffffff cf01 ffff0000 0f 0f 10 04 04 03  010000 020070 040060 030060",
       unhex("c05d bfe0 80 3febffffffffffff")},
      // The empty date is day 0; 2024-12-24 is Julian day 2460669.
      {"dates",
       FieldType::Date, 0, 0,
       {kit::Date::fromYmd(2024, 12, 24), kit::Date{}},
       "0300 0200 ffffffff ffffffff dc01 ffff0000 0f 0f 10 04 04 03  020070 010030",
       unhex("c142c5fe80 80")},
  };
  for (const auto& c : cases) {
    ScratchDir dir("cdx");
    TableDef s;
    s.fields = {{"K", c.type, c.length, c.decimals}};
    s.tags = {{"K", "K"}};
    TableWriter w(dir.file("T"), s);
    for (const kit::Value& v : c.values) w.append({v});
    w.finish();
    // The tag's header at 0x600, its root leaf right after.
    EXPECT_EQ(hex(testing_support::readFile(dir.file("T.cdx")).substr(0xA00, 512)), hex(node(unhex(c.head), c.tail)))
        << c.what;
    readback::Table t(dir.file("T"));
    EXPECT_EQ(t.tagHeader("K").root, 0xA00u) << c.what;
    t.checkIndex();
  }
}

// Two leaves under an interior root, written out by hand: keys of 100 bytes
// fill a leaf with four entries.
TEST(CdxIndex, InteriorNodesNameTheLastEntryOfEachChild) {
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"K", FieldType::Character, 100}};
  s.tags = {{"K", "K"}};
  TableWriter w(dir.file("T"), s);
  for (const char c : std::string("ABCDE")) w.append({std::string(100, c)});
  w.finish();
  const std::string cdx = testing_support::readFile(dir.file("T.cdx"));
  ASSERT_EQ(cdx.size(), 0xE00u + 512);
  // Leaves at 0xA00 and 0xC00, linked both ways; 3-byte entries of 10 bits
  // of record number and 7 of each count; 76 and 385 bytes free.
  EXPECT_EQ(hex(cdx.substr(0xA00, 512)),
            hex(node(unhex("0200 0400 ffffffff 000c0000 4c00 ff030000 7f 7f 0a 07 07 03  010000 020000 030000 040000"),
                     std::string(100, 'D') + std::string(100, 'C') + std::string(100, 'B') + std::string(100, 'A'))));
  EXPECT_EQ(hex(cdx.substr(0xC00, 512)),
            hex(node(unhex("0200 0100 000a0000 ffffffff 8101 ff030000 7f 7f 0a 07 07 03  050000"), std::string(100, 'E'))));
  // The root: each entry the last key of a child, its record and the
  // child's offset, both big-endian.
  EXPECT_EQ(hex(cdx.substr(0xE00, 512)),
            hex(node(unhex("0100 0200 ffffffff ffffffff") + std::string(100, 'D') + be32Bytes(4) + be32Bytes(0xA00) +
                         std::string(100, 'E') + be32Bytes(5) + be32Bytes(0xC00),
                     "")));
  readback::Table t(dir.file("T"));
  EXPECT_EQ(t.tagHeader("K").root, 0xE00u);
  EXPECT_EQ(t.tree("K").depth, 2);
  EXPECT_EQ(t.order("K"), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
}

TEST(CdxIndex, AnEmptyTableHasAnEmptyRootLeafPerTag) {
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"CODIGO", FieldType::Character, 15}};
  s.tags = {{"Codigo", "CODIGO"}};
  TableWriter w(dir.file("T"), s);
  w.finish();
  const std::string cdx = testing_support::readFile(dir.file("T.cdx"));
  EXPECT_EQ(cdx.size(), 1024u + 512 + 1024 + 512);
  EXPECT_EQ(hex(cdx.substr(0xA00, 512)), hex(node(unhex("0300 0000 ffffffff ffffffff e801 ffff0000 0f 0f 10 04 04 03"), "")));
  readback::Table t(dir.file("T"));
  t.checkIndex();
  EXPECT_EQ(t.tagNames(), std::vector<std::string>{"CODIGO"});
  EXPECT_TRUE(t.entries("CODIGO").empty());
}

TEST(CdxIndex, ManyTagsMakeADirectoryTree) {
  ScratchDir dir("cdx");
  TableDef s;
  s.fields = {{"A", FieldType::Character, 4}};
  for (int i = 0; i < 120; ++i) {
    std::string name = "T";
    name += std::to_string(1000 + i * 37 % 120);
    s.tags.push_back({name, "A"});
  }
  TableWriter w(dir.file("T"), s);
  w.append({"x"});
  w.finish();
  const readback::Table t(dir.file("T"));
  t.checkIndex();
  const std::vector<std::string> names = t.tagNames();
  EXPECT_EQ(names.size(), 120u);
  EXPECT_GE(t.directoryTree().depth, 2);
  EXPECT_EQ(names.front(), "T1000");
  EXPECT_EQ(names.back(), "T1119");
  for (const std::string& name : names) ASSERT_EQ(t.entries(name), (std::vector<readback::Entry>{{1, "x   "}})) << name;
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
  const readback::Table t(dir.file("T"));
  t.checkIndex();
  EXPECT_GE(t.tree("K").depth, 3);
  const std::vector<readback::Entry> entries = t.entries("K");
  ASSERT_EQ(entries.size(), keys.size());
  for (const readback::Entry& e : entries) {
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
  const readback::Table t(dir.file("T"));
  t.checkIndex();
  const readback::Tree tree = t.tree("N");
  EXPECT_GE(tree.depth, 3);
  // Record numbers need 20 bits: the leaves use 4-byte entries.
  EXPECT_EQ(tree.lastLeafEntryBytes, 4u);
  const std::vector<readback::Entry> entries = t.entries("N");
  ASSERT_EQ(entries.size(), kCount);
  std::vector<bool> seen(kCount + 1);
  for (const readback::Entry& e : entries) {
    ASSERT_FALSE(seen[e.recno]);
    seen[e.recno] = true;
    // The tests' own encoding of a sortable number, apart from the codec.
    ASSERT_EQ(e.key, tablebuild::numberKey(values[e.recno - 1])) << "record " << e.recno;
  }
  std::vector<double> distinct(values);
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  EXPECT_EQ(t.entries("UNICO").size(), distinct.size());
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
