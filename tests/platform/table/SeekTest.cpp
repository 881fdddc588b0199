// Seeks and moves: exact, partial and soft seeks, duplicate keys, deleted
// records, descending tags, numeric and date keys, and deep index trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>

#include "platform/core/CodePage.h"
#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "tests/platform/table/TableBuilder.h"
#include "tests/platform/table/TableTestSupport.h"

using kit::Value;
using kit::table::Table;

namespace {

std::shared_ptr<kit::TDbfDataSet> openShop(const char* name) {
  auto source = std::make_shared<kit::TCdxDataSource>();
  source->cConnect = sampleshop::dir().string();
  source->Create();
  auto ds = std::make_shared<kit::TDbfDataSet>();
  ds->oDataSource = source;
  ds->cName = name;
  ds->lDisplayErrors = false;
  ds->lOpen = true;
  ds->Create();
  return ds;
}

std::string pad15(std::string s) {
  s.resize(15, ' ');
  return s;
}

// The live records of the sample shop's Articulo in the order of a tag,
// worked out from its rows: key order, record order among equal keys, all of
// it backwards for the descending ALTA.
std::vector<std::uint32_t> liveOrder(const std::string& tag) {
  const auto& rows = sampleshop::articles();
  const auto padded = [](const char* utf8, std::size_t width) {
    std::string s = kit::fromUtf8(utf8, "CP1252");
    s.resize(width, ' ');
    return s;
  };
  const auto upperAscii = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  std::vector<std::pair<std::string, std::uint32_t>> keyed;
  for (std::uint32_t r = 1; r <= rows.size(); ++r) {
    const auto& a = rows[r - 1];
    if (a.deleted) continue;
    std::string key;
    if (tag == "CODIGO") key = padded(a.codigo, 15);
    else if (tag == "DESCRIP") key = upperAscii(padded(a.descrip, 40));
    else if (tag == "LINEA") key = padded(a.linea, 5) + padded(a.codigo, 15);
    else if (tag == "ALTA") key = std::to_string(a.alta);
    else {
      char buf[32];  // stock from -5 to a million: an offset makes text order number order
      std::snprintf(buf, sizeof buf, "%020.3f", a.existencia + 1e9);
      key = buf;
    }
    keyed.push_back({key, r});
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::uint32_t> out;
  for (const auto& k : keyed) out.push_back(k.second);
  if (tag == "ALTA") std::reverse(out.begin(), out.end());
  return out;
}

constexpr long kUnchanged = -1;  // the record stood on before the seek
constexpr long kEnd = 0;         // at the end (Eof)

}  // namespace

TEST(Seek, ExactPartialAndSoftOnACharacterTag) {
  auto ds = openShop("Articulo");
  ds->OrdSetFocus("codigo");
  const struct {
    std::string key;
    bool soft;
    bool found;
    long recno;
  } cases[] = {
      {pad15("7501055300075"), false, true, 1},
      {"7501055300075", false, true, 1},      // shorter: leading characters
      {"75010", false, true, 2},              // first key beginning so
      {pad15("A1"), false, true, 5},          // a short code padded
      {"ABC", false, true, 7},
      {pad15("a1"), false, false, kUnchanged},  // case counts
      {pad15("12345678901234"), false, false, kUnchanged},
      {"123456789012345XYZ", false, true, 9},   // longer: cut to the key
      {"", false, true, 9},                     // empty: the first key
      {"0", true, false, 9},                    // soft before the first key
      {pad15("7501055300076"), true, false, 4},  // soft between keys
      {"7501055300076", true, false, 4},
      {"zzz", true, false, kEnd},                // soft after the last key
      {"zzz", false, false, kUnchanged},
      {pad15("7500000000099"), false, false, kUnchanged},  // deleted
      {pad15("7500000000099"), true, false, 11},           // soft: past the deleted one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("key '" + c.key + "' soft " + std::to_string(c.soft));
    ds->GoTo(3);
    ASSERT_EQ(ds->RecNo(), 3u);
    EXPECT_EQ(ds->Seek(Value(c.key), c.soft), c.found);
    EXPECT_EQ(ds->Found(), c.found);
    if (c.recno == kEnd) {
      EXPECT_TRUE(ds->Eof());
      EXPECT_EQ(ds->RecNo(), ds->RecCount() + 1);
      EXPECT_EQ(ds->Get("CODIGO").asText(), std::string(15, ' '));
    } else {
      EXPECT_FALSE(ds->Eof());
      EXPECT_EQ(ds->RecNo(), static_cast<std::uint32_t>(c.recno == kUnchanged ? 3 : c.recno));
      EXPECT_EQ(kit::rtrimmed(ds->Get("CODIGO").asText()).empty(), false);
    }
  }
}

TEST(Seek, NumericAndDescendingDateTags) {
  auto ds = openShop("Articulo");
  EXPECT_EQ(ds->OrdName(), "ALTA");  // the first tag in the directory
  ds->OrdSetFocus("Existencia");
  const struct {
    double key;
    bool soft, found;
    long recno;
  } numbers[] = {
      {1234.5, false, true, 2},
      {0, false, true, 5},  // two records hold 0: the first in record order
      {-5, false, true, 4},
      {2, true, false, 6},  // next above: 3.25
      {-100, true, false, 4},
      {1e9, true, false, kEnd},
      {2, false, false, kUnchanged},
  };
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.key);
    ds->GoTo(3);
    EXPECT_EQ(ds->Seek(Value(c.key), c.soft), c.found);
    if (c.recno == kEnd) EXPECT_TRUE(ds->Eof());
    else EXPECT_EQ(ds->RecNo(), static_cast<std::uint32_t>(c.recno == kUnchanged ? 3 : c.recno));
  }

  // Read backwards: "after" a date is an earlier date.
  ds->OrdSetFocus("ALTA");
  const struct {
    const char* date;
    bool soft, found;
    long recno;
  } dates[] = {
      {"20240303", false, true, 2},
      {"20240304", true, false, 2},   // the next in this order: 2024-03-03
      {"20300101", true, false, 23},  // above every date: the first of the order
      {"19000101", true, false, kEnd},
      {"20240304", false, false, kUnchanged},
      {"20241111", false, false, kUnchanged},  // record 10 is deleted
  };
  for (const auto& c : dates) {
    SCOPED_TRACE(c.date);
    ds->GoTo(3);
    EXPECT_EQ(ds->Seek(Value(kit::Date::fromDtos(c.date)), c.soft), c.found);
    if (c.recno == kEnd) EXPECT_TRUE(ds->Eof());
    else EXPECT_EQ(ds->RecNo(), static_cast<std::uint32_t>(c.recno == kUnchanged ? 3 : c.recno));
  }

  // A key of the wrong kind is a failure, not a miss.
  for (const auto& [tag, key] : {std::pair<const char*, Value>{"CODIGO", Value(5)},
                                 {"EXISTENCIA", Value("5")},
                                 {"ALTA", Value(20240303)}}) {
    ds->OrdSetFocus(tag);
    try {
      ds->Seek(key);
      ADD_FAILURE() << tag;
    } catch (const kit::Error& e) {
      EXPECT_EQ(e.GENCODE, kit::EG_DATATYPE);
    }
  }
}

TEST(Seek, MovesInIndexAndNaturalOrderPassOverDeletedRecords) {
  auto ds = openShop("Articulo");
  for (const char* tag : {"CODIGO", "DESCRIP", "LINEA", "EXISTENCIA", "ALTA"}) {
    SCOPED_TRACE(tag);
    const std::vector<std::uint32_t> live = liveOrder(tag);
    ASSERT_EQ(live.size(), 29u);
    ds->OrdSetFocus(tag);
    std::vector<std::uint32_t> forward, backward;
    for (ds->GoTop(); !ds->Eof(); ds->Skip(1)) forward.push_back(ds->RecNo());
    EXPECT_EQ(forward, live);
    ds->Skip(-1);  // from the end: the last record
    for (; !ds->Bof(); ds->Skip(-1)) backward.push_back(ds->RecNo());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, live);
    EXPECT_EQ(ds->RecNo(), live.front()) << "stays on the first record at the start";
    ds->GoBottom();
    EXPECT_EQ(ds->RecNo(), live.back());
    ds->GoTop();
    ds->Skip(5);
    EXPECT_EQ(ds->RecNo(), live[5]);
    ds->Skip(-3);
    EXPECT_EQ(ds->RecNo(), live[2]);
    ds->Skip(1000);
    EXPECT_TRUE(ds->Eof());
  }
  ds->OrdSetFocus("");
  EXPECT_EQ(ds->OrdName(), "");
  std::vector<std::uint32_t> natural;
  for (ds->GoTop(); !ds->Eof(); ds->Skip(1)) natural.push_back(ds->RecNo());
  EXPECT_EQ(natural.size(), 29u);
  EXPECT_EQ(std::count(natural.begin(), natural.end(), 10u), 0);
  ds->GoTo(10);  // a deleted record can still be gone to
  EXPECT_TRUE(ds->Deleted());
  ds->OrdSetFocus("CODIGO");  // from a record reached without the order
  ds->GoTo(1);
  ds->Skip(1);
  EXPECT_EQ(ds->RecNo(), 4u) << "7501055300075 is followed by 7502223331119";
}

TEST(Seek, DuplicateKeysInRecordOrder) {
  auto ds = openShop("ArtSinnm");
  ds->OrdSetFocus("CODIGO");
  ASSERT_TRUE(ds->Seek(Value(pad15("7501055300075"))));
  EXPECT_EQ(ds->RecNo(), 1u);
  ds->Skip(1);
  EXPECT_EQ(ds->RecNo(), 2u);
  ds->Skip(1);
  EXPECT_EQ(ds->RecNo(), 3u);
  ds->Skip(-1);
  EXPECT_EQ(ds->RecNo(), 2u);
}

TEST(Seek, NullableVisualFoxProKeys) {
  REQUIRE_FIXTURES();
  auto t = Table::open(tabletest::fixture("vfp/Northwind/customers.dbf"));
  t->setOrder(t->tagIndex("CITY"));
  ASSERT_TRUE(t->seek(Value("LONDON"), false));
  const auto city = static_cast<std::size_t>(t->header().fieldIndex("CITY"));
  EXPECT_EQ(kit::rtrimmed(t->field(city).asText()), "London");
  t->setOrder(t->tagIndex("REGION"));
  t->goTop();  // nulls sort first
  const auto region = static_cast<std::size_t>(t->header().fieldIndex("REGION"));
  EXPECT_TRUE(t->field(region).isNil());

  auto o = Table::open(tabletest::fixture("vfp/Northwind/orders.dbf"));
  o->setOrder(o->tagIndex("EMPLOYEEID"));  // a nullable 4-byte integer key
  ASSERT_TRUE(o->seek(Value(5), false));
  EXPECT_EQ(o->field(static_cast<std::size_t>(o->header().fieldIndex("EMPLOYEEID"))).asNumber(), 5);
  EXPECT_FALSE(o->seek(Value(5.5), false));
  EXPECT_FALSE(o->seek(Value(5.5), true));
  EXPECT_EQ(o->field(static_cast<std::size_t>(o->header().fieldIndex("EMPLOYEEID"))).asNumber(), 6);
}

// A hand-made table whose tags are trees several levels deep, with gaps,
// deleted records and runs of duplicates that span leaves.
class DeepTree : public ::testing::Test {
 protected:
  static constexpr int kRecords = 3000;

  static std::string keyOf(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%05d", value);
    return buf;
  }
  static int valueOf(int recno) { return recno > 2900 ? 3333 : 2 * (3001 - recno); }  // evens; a run of 100 duplicates
  static bool deletedRec(int recno) { return recno % 10 == 0; }

  void SetUp() override {
    tablebuild::Dbf dbf;
    dbf.field("KEY", 'C', 10).field("AMOUNT", 'N', 8, 2);
    tablebuild::Tag chars{"KEY", "KEY", "", 10, true, false, 0x60, {}, 7, 4};
    tablebuild::Tag down{"KEYDOWN", "KEY", "", 10, true, true, 0x60, {}, 5, 3};
    tablebuild::Tag amounts{"AMOUNT", "AMOUNT", "", 8, false, false, 0x60, {}, 9, 5};
    for (int r = 1; r <= kRecords; ++r) {
      char amount[16];
      std::snprintf(amount, sizeof amount, "%8.2f", valueOf(r) / 4.0);
      dbf.record({keyOf(valueOf(r)), amount}, deletedRec(r));
      chars.entries.push_back({keyOf(valueOf(r)), static_cast<std::uint32_t>(r)});
      down.entries.push_back({keyOf(valueOf(r)), static_cast<std::uint32_t>(r)});
      amounts.entries.push_back({tablebuild::numberKey(valueOf(r) / 4.0), static_cast<std::uint32_t>(r)});
    }
    testing_support::writeFile(dir_.file("deep.dbf"), dbf.bytes());
    testing_support::writeFile(dir_.file("deep.cdx"), tablebuild::Cdx().tag(chars).tag(down).tag(amounts).bytes());
    table_ = Table::open(dir_.file("deep"));
  }

  // Live records in key order (record order among equal keys).
  std::vector<std::uint32_t> liveInOrder() const {
    std::vector<std::pair<int, int>> v;
    for (int r = 1; r <= kRecords; ++r)
      if (!deletedRec(r)) v.push_back({valueOf(r), r});
    std::sort(v.begin(), v.end());
    std::vector<std::uint32_t> out;
    for (const auto& p : v) out.push_back(static_cast<std::uint32_t>(p.second));
    return out;
  }

  testing_support::ScratchDir dir_{"deep"};
  std::unique_ptr<Table> table_;
};

TEST_F(DeepTree, WalksSkipsAndSeeksThroughEveryLevel) {
  Table& t = *table_;
  const auto live = liveInOrder();
  for (const char* tag : {"KEY", "AMOUNT"}) {
    SCOPED_TRACE(tag);
    t.setOrder(t.tagIndex(tag));
    std::vector<std::uint32_t> seen;
    for (t.goTop(); !t.eof(); t.skip(1)) seen.push_back(t.recNo());
    EXPECT_EQ(seen, live);
    seen.clear();
    for (t.goBottom(); !t.bof(); t.skip(-1)) seen.push_back(t.recNo());
    std::reverse(seen.begin(), seen.end());
    EXPECT_EQ(seen, live);
  }

  t.setOrder(t.tagIndex("KEY"));
  std::map<int, std::uint32_t> firstLive;  // value -> first live record holding it
  for (const auto r : live) firstLive.emplace(valueOf(static_cast<int>(r)), r);
  for (int v = 0; v <= 6002; ++v) {
    const auto it = firstLive.lower_bound(v);
    const bool present = it != firstLive.end() && it->first == v;
    ASSERT_EQ(t.seek(Value(keyOf(v)), true), present) << v;
    if (it == firstLive.end()) {
      EXPECT_TRUE(t.eof()) << v;
    } else {
      ASSERT_EQ(t.recNo(), it->second) << v;
    }
  }
  // The run of equal keys, in record order, skipping the deleted ones.
  ASSERT_TRUE(t.seek(Value(keyOf(3333)), false));
  std::vector<std::uint32_t> run;
  for (; !t.eof() && kit::rtrimmed(t.field(0).asText()) == keyOf(3333); t.skip(1)) run.push_back(t.recNo());
  EXPECT_EQ(run.size(), 90u);
  EXPECT_TRUE(std::is_sorted(run.begin(), run.end()));

  t.setOrder(t.tagIndex("AMOUNT"));
  ASSERT_TRUE(t.seek(Value(250.0), false));
  EXPECT_EQ(t.field(1).asNumber(), 250.0);
  EXPECT_FALSE(t.seek(Value(250.1), true));
  EXPECT_EQ(t.field(1).asNumber(), 251.0) << "250.50 belongs to a deleted record";
}

TEST_F(DeepTree, DescendingTagReadsBackwards) {
  Table& t = *table_;
  auto live = liveInOrder();
  t.setOrder(t.tagIndex("KEYDOWN"));
  std::vector<std::uint32_t> seen;
  for (t.goTop(); !t.eof(); t.skip(1)) seen.push_back(t.recNo());
  std::reverse(live.begin(), live.end());
  EXPECT_EQ(seen, live);
  // Soft: the next key down.
  EXPECT_FALSE(t.seek(Value(keyOf(1001)), true));
  EXPECT_EQ(kit::rtrimmed(t.field(0).asText()), keyOf(1000));
  EXPECT_TRUE(t.seek(Value(keyOf(3333)), false));
  EXPECT_EQ(t.recNo(), 3000u - 1) << "the first of the run read backwards (3000 is deleted)";
  std::vector<std::string> walked;
  t.walk(t.tagIndex("KEYDOWN"), [&](std::uint32_t, const unsigned char* k) {
    walked.emplace_back(reinterpret_cast<const char*>(k), 10);
    return true;
  });
  EXPECT_EQ(walked.size(), static_cast<std::size_t>(kRecords));
  EXPECT_TRUE(std::is_sorted(walked.rbegin(), walked.rend()));
}

// Leaves are searched along their compressed keys; keys that share fewer
// leading bytes with the key before than they could (as some writers store
// them), blanks inside keys, and partial keys all give what a plain search
// of the sorted keys gives.
TEST(Seek, EverySearchAgreesWithTheSortedKeys) {
  testing_support::ScratchDir dir("leafscan");
  std::vector<std::pair<std::string, std::uint32_t>> entries;
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  tablebuild::Dbf dbf;
  dbf.field("KEY", 'C', 6);
  for (std::uint32_t r = 1; r <= 400; ++r) {
    std::string key;
    const std::size_t length = next() % 7;
    for (std::size_t i = 0; i < length; ++i) key += "AB "[next() % 3];
    key.resize(6, ' ');
    dbf.record({key});
    entries.push_back({key, r});
  }
  auto sorted = entries;
  std::sort(sorted.begin(), sorted.end());

  std::vector<std::string> probes{""};
  for (std::size_t n = 0; n < probes.size() && probes.size() < 400; ++n)
    for (const char c : std::string("AB ")) probes.push_back(probes[n] + c);
  for (const auto& e : sorted) probes.push_back(e.first);

  for (const std::size_t maxDup : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{255}}) {
    SCOPED_TRACE("shared bytes at most " + std::to_string(maxDup));
    tablebuild::Tag tag{"KEY", "KEY", "", 6, true, false, 0x60, entries, 9, 4, maxDup};
    const std::string name = "t" + std::to_string(maxDup);
    testing_support::writeFile(dir.file(name + ".dbf"), dbf.bytes());
    testing_support::writeFile(dir.file(name + ".cdx"), tablebuild::Cdx().tag(tag).bytes());
    auto t = Table::open(dir.file(name));
    t->setOrder(t->tagIndex("KEY"));
    for (const std::string& probe : probes) {
      const auto at = std::find_if(sorted.begin(), sorted.end(), [&](const auto& e) {
        return e.first.compare(0, probe.size(), probe) >= 0;
      });
      const bool equal = at != sorted.end() && at->first.compare(0, probe.size(), probe) == 0;
      ASSERT_EQ(t->seek(Value(probe), true), equal) << "'" << probe << "'";
      if (at == sorted.end()) {
        ASSERT_TRUE(t->eof()) << "'" << probe << "'";
        continue;
      }
      ASSERT_EQ(t->recNo(), at->second) << "'" << probe << "'";
      // The keys after it come in order, unpacked as the steps need them.
      for (auto e = at + 1; e != sorted.end() && e - at <= 12; ++e) {
        t->skip(1);
        ASSERT_EQ(t->recNo(), e->second) << "'" << probe << "' + " << (e - at);
      }
    }
  }
}

// Visual FoxPro integer keys hold whole numbers of 32 bits: a number between
// two of them, or beyond either end of what they can hold, is never found,
// and a soft seek stands on the next record in the order's direction.
TEST(Seek, NumbersNoIntegerKeyCanHold) {
  testing_support::ScratchDir dir("intkeys");
  const std::int32_t values[] = {INT32_MIN, -6, 5, 6, INT32_MAX};  // records 1 to 5
  tablebuild::Dbf dbf(0x30);
  dbf.field("N", 'I', 4);
  tablebuild::Tag up{"N", "N", "", 4, false, false, 0x60, {}};
  tablebuild::Tag down{"NDOWN", "N", "", 4, false, true, 0x60, {}};
  for (std::uint32_t r = 1; r <= 5; ++r) {
    const auto u = static_cast<std::uint32_t>(values[r - 1]);
    std::string stored(4, '\0'), key(4, '\0');
    tablebuild::put32(stored, 0, u);
    tablebuild::put32be(key, 0, u ^ 0x80000000u);
    dbf.record({stored});
    up.entries.push_back({key, r});
    down.entries.push_back({key, r});
  }
  testing_support::writeFile(dir.file("ints.dbf"), dbf.bytes());
  testing_support::writeFile(dir.file("ints.cdx"), tablebuild::Cdx().tag(up).tag(down).bytes());
  auto t = Table::open(dir.file("ints"));

  const struct {
    const char* tag;
    double key;
    bool soft;
    long recno;  // kEnd: at the end; kUnchanged: still on record 3
  } cases[] = {
      {"N", 5.5, true, 4},
      {"N", 5.5, false, kUnchanged},
      {"N", 2147483647, false, 5},
      {"N", 3e9, true, kEnd},
      {"N", 3e9, false, kUnchanged},
      {"N", -3e9, false, kUnchanged},
      {"N", -3e9, true, 1},
      {"NDOWN", 5.5, true, 3},
      {"NDOWN", 5.5, false, kUnchanged},
      {"NDOWN", -5.5, true, 2},
      {"NDOWN", -2147483648.0, false, 1},
      {"NDOWN", 3e9, true, 5},
      {"NDOWN", -3e9, true, kEnd},
      {"NDOWN", -3e9, false, kUnchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.key) + (c.soft ? " soft" : ""));
    t->setOrder(t->tagIndex(c.tag));
    t->goTo(3);
    const bool exact = c.key == static_cast<double>(static_cast<std::int64_t>(c.key)) &&
                       c.key >= INT32_MIN && c.key <= INT32_MAX;
    EXPECT_EQ(t->seek(Value(c.key), c.soft), exact && c.recno != kUnchanged);
    if (c.recno == kEnd) {
      EXPECT_TRUE(t->eof());
    } else {
      EXPECT_FALSE(t->eof());
      EXPECT_EQ(t->recNo(), static_cast<std::uint32_t>(c.recno == kUnchanged ? 3 : c.recno));
    }
  }
}

// Skips of any count, up to the largest a long holds either way, end on the
// first record (Bof) or at the end, in natural and in index order.
TEST(Seek, SkipsOfAnyCountStopAtTheEnds) {
  testing_support::ScratchDir dir("bigskips");
  tablebuild::Dbf dbf;
  dbf.field("K", 'C', 4);
  tablebuild::Tag tag{"K", "K", "", 4, true, false, 0x60, {}};
  const char* keys[] = {"D", "B", "A", "C"};  // records 1 to 4; record 3 deleted
  for (std::uint32_t r = 1; r <= 4; ++r) {
    dbf.record({keys[r - 1]}, r == 3);
    tag.entries.push_back({keys[r - 1], r});
  }
  testing_support::writeFile(dir.file("s.dbf"), dbf.bytes());
  testing_support::writeFile(dir.file("s.cdx"), tablebuild::Cdx().tag(tag).bytes());
  auto t = Table::open(dir.file("s"));
  const struct {
    int order;
    std::uint32_t first;  // the first visible record in that order
  } orders[] = {{-1, 1}, {0, 2}};
  for (const auto& o : orders) {
    for (const long count : {LONG_MIN, LONG_MIN + 1, -5L, 5L, LONG_MAX}) {
      SCOPED_TRACE("order " + std::to_string(o.order) + " skip " + std::to_string(count));
      t->setOrder(o.order);
      t->goTo(4);
      t->skip(count);
      if (count < 0) {
        EXPECT_TRUE(t->bof());
        EXPECT_EQ(t->recNo(), o.first);
      } else {
        EXPECT_TRUE(t->eof());
      }
    }
  }
}

// Programs that upper-case keys by the table's code page store the capital
// of an accented letter as that code page has it; the entry still belongs
// to its record. Bytes that are no letter pair there do not match.
TEST(Seek, UpperTagsFoldLettersByTheTablesCodePage) {
  testing_support::ScratchDir dir("capitals");
  const struct {
    const char* name;
    unsigned char mark;  // 0x01 CP437, 0x02 CP850, 0x03 Windows-1252
    char small;
    char capital;
    bool found;
  } cases[] = {
      {"n437", 0x01, '\xA4', '\xA5', true},   // ñ Ñ
      {"n850", 0x02, '\xA4', '\xA5', true},   // ñ Ñ
      {"c850", 0x02, '\x87', '\x80', true},   // ç Ç
      {"n1252", 0x03, '\xF1', '\xD1', true},  // ñ Ñ
      {"s1252", 0x03, '\x9A', '\x8A', true},  // š Š
      {"sz850", 0x02, '\xE1', '\xC1', false},  // ß and a box corner in CP850
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tablebuild::Dbf dbf(0x03, c.mark);
    dbf.field("CODIGO", 'C', 6);
    tablebuild::Tag tag;
    tag.name = "CODIGO";
    tag.expression = "UPPER(CODIGO)";
    tag.keyLength = 6;
    // Plain codes first, so that the first entries agree with their records.
    for (int i = 0; i < 10; ++i) {
      const std::string code = std::string("A").append(std::to_string(i));
      dbf.record({code});
      tag.entries.push_back({code, static_cast<std::uint32_t>(i + 1)});
    }
    dbf.record({std::string("a") + c.small + "o"});
    tag.entries.push_back({std::string("A") + c.capital + "O", 11});
    testing_support::writeFile(dir.file(std::string(c.name) + ".dbf"), dbf.bytes());
    testing_support::writeFile(dir.file(std::string(c.name) + ".cdx"), tablebuild::Cdx().tag(tag).bytes());
    auto t = Table::open(dir.file(c.name));
    ASSERT_TRUE(t->checksKeys(0));
    EXPECT_EQ(t->seek(Value(std::string("A") + c.capital + "O"), false), c.found);
    if (c.found) {
      EXPECT_EQ(t->recNo(), 11u);
    }
  }
}
