// Every field type of the dBase, FoxPro and Visual FoxPro headers, their
// memo files, and text in the table's code page.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>

#include "platform/core/CodePage.h"
#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "tests/platform/table/TableBuilder.h"
#include "tests/platform/table/TableTestSupport.h"

using kit::Value;
using kit::table::Table;

namespace {

// Builds the 4-byte little-endian image of v with the builder's put32; integer fields, both halves
// of a datetime and memo block numbers are given in this form below.
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  tablebuild::put32(s, 0, v);
  return s;
}
// Writes v's eight bytes lowest first from its unsigned bits, so a negative value keeps its
// two's-complement form; 123456789 (0x075BCD15) becomes 15 CD 5B 07 followed by four zero bytes.
std::string le64(std::int64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
  return s;
}
// Copies the in-memory bytes of d unchanged, with no byte-order conversion, as the stored image of
// a double field.
std::string rawDouble(double d) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &d, 8);
  return s;
}

// Looks a field up by name and returns its value in the current record; a name the header lacks is
// reported against that name.
Value get(Table& t, const char* name) {
  const int i = t.header().fieldIndex(name);
  EXPECT_GE(i, 0) << name;
  return t.field(static_cast<std::size_t>(i));
}

}  // namespace

TEST(FieldTypes, VisualFoxProTypesNullsAndVarchars) {
  testing_support::ScratchDir dir("vfp");
  tablebuild::Fpt fpt(64);
  // Each add returns the block number that the memo, blob and general fields below carry as their
  // 4-byte value, so the records point at these three memos.
  const std::uint32_t memo = fpt.add("una nota larga\r\ncon dos l\xEDneas");
  const std::uint32_t blob = fpt.add(std::string("\x00\x01\x02\xFF", 4), 0);
  const std::uint32_t general = fpt.add("OLE", 2);

  tablebuild::Dbf dbf(0x32, 0x03);
  // Fields are declared in record order; each record below gives one raw string per field in this
  // same order.
  dbf.field("NAME", 'C', 8)
      .field("QTY", 'N', 7, 2)
      .field("RATE", 'F', 10, 4)
      .field("WHEN", 'D', 8)
      .field("OK", 'L', 1)
      .field("COUNT", 'I', 4, 0, 0x04)
      .field("PRICE", 'Y', 8, 4, 0x04)
      .field("RATIO", 'B', 8, 3, 0x04)
      .field("STAMP", 'T', 8, 0, 0x04)
      .field("NICK", 'V', 10, 0, 0x02)   // varchar, nullable
      .field("CODE", 'Q', 6, 0, 0x04)    // varbinary
      .field("NOTES", 'M', 4, 0, 0x04)
      .field("DATA", 'W', 4, 0, 0x04)
      .field("PIC", 'G', 4, 0, 0x04)
      .field("MAYBE", 'I', 4, 0, 0x06)   // nullable integer
      .field("_NullFlags", '0', 1, 0, 0x05);
  // _NullFlags bits: NICK length (0), NICK null (1), CODE length (2), MAYBE null (3).
  const int julian = kit::Date::fromYmd(2024, 5, 17).julian;
  // Record 1: QTY "  -3.50" with 2 decimals reads -3.5, and PRICE's integer 123456789 with 4
  // decimals reads 12345.6789. NICK is "hola", five NULs and a final byte of 4. CODE ends in a
  // byte of 2, and the test reads back its first 2 bytes. _NullFlags 0x05 sets bits 0 and 2, the
  // NICK and CODE length bits, and leaves MAYBE's null bit clear, so MAYBE reads 7.
  dbf.record({"abc", "  -3.50", "    1.2500", "20240517", "T", le32(static_cast<std::uint32_t>(-42)),
              le64(123456789), rawDouble(2.5), le32(static_cast<std::uint32_t>(julian)) + le32(3723000),
              std::string("hola") + std::string(5, '\0') + "\x04", std::string("\x01\x02\x00\x00\x00\x02", 6),
              le32(memo), le32(blob), le32(general), le32(7), std::string(1, '\x05')});
  // Record 2: _NullFlags 0x0A sets bits 1 and 3, so NICK and MAYBE read as nil whatever their
  // bytes hold. CODE's length bit is clear, so all six NULs come back. Zero memo blocks read as
  // empty text and a zero datetime equals the default Timestamp.
  dbf.record({"", "", "", "", "F", le32(0), le64(0), rawDouble(0), le32(0) + le32(0),
              std::string(10, ' '), std::string(6, '\0'), le32(0), le32(0), le32(0), le32(0),
              std::string(1, '\x0A')});
  // The memo file takes the table's stem, so opening types.dbf also finds types.fpt.
  testing_support::writeFile(dir.file("types.dbf"), dbf.bytes());
  testing_support::writeFile(dir.file("types.fpt"), fpt.bytes());

  auto t = Table::open(dir.file("types.dbf"));
  EXPECT_EQ(t->header().version, 0x32);
  t->goTo(1);
  // A character value keeps its padding: "abc" in an 8-wide field reads with five trailing blanks.
  EXPECT_EQ(get(*t, "NAME").asText(), "abc     ");
  EXPECT_EQ(get(*t, "QTY").asNumber(), -3.5);
  EXPECT_EQ(get(*t, "QTY").decimals(), 2);
  EXPECT_EQ(get(*t, "RATE").asNumber(), 1.25);
  EXPECT_EQ(get(*t, "WHEN").asDate(), kit::Date::fromYmd(2024, 5, 17));
  EXPECT_TRUE(get(*t, "OK").asLogical());
  EXPECT_EQ(get(*t, "COUNT").asNumber(), -42);
  EXPECT_EQ(get(*t, "PRICE").asNumber(), 12345.6789);
  EXPECT_EQ(get(*t, "PRICE").decimals(), 4);
  EXPECT_EQ(get(*t, "RATIO").asNumber(), 2.5);
  EXPECT_EQ(get(*t, "RATIO").decimals(), 3);
  EXPECT_EQ(get(*t, "STAMP").asTimestamp(), (kit::Timestamp{julian, 3723000}));
  EXPECT_EQ(get(*t, "NICK").asText(), "hola") << "a short varchar keeps its length in the last byte";
  EXPECT_EQ(get(*t, "CODE").asText(), std::string("\x01\x02", 2));
  EXPECT_EQ(get(*t, "NOTES").asText(), "una nota larga\r\ncon dos l\xEDneas");
  EXPECT_EQ(get(*t, "DATA").asText(), std::string("\x00\x01\x02\xFF", 4));
  EXPECT_EQ(get(*t, "PIC").asText(), "OLE");
  EXPECT_EQ(get(*t, "MAYBE").asNumber(), 7);

  t->goTo(2);
  EXPECT_TRUE(get(*t, "NICK").isNil());
  EXPECT_TRUE(get(*t, "MAYBE").isNil());
  EXPECT_EQ(get(*t, "CODE").asText(), std::string(6, '\0')) << "full length without the length bit";
  EXPECT_EQ(get(*t, "QTY").asNumber(), 0);
  EXPECT_TRUE(get(*t, "WHEN").asDate().empty());
  EXPECT_EQ(get(*t, "STAMP").asTimestamp(), kit::Timestamp{});
  EXPECT_EQ(get(*t, "NOTES").asText(), "");

  // The system field is no field for readers of the dataset.
  kit::TDbfDataSet ds;
  // The name is given without an extension, which Open resolves to the files written above.
  ds.cName = dir.file("types");
  ds.Open();
  // Sixteen fields are declared, but only fifteen are listed, because the _NullFlags system field
  // is hidden.
  EXPECT_EQ(ds.Fields().size(), 15u);
  // FieldPos gives 0 for a name the data set does not list, while Get on that name throws.
  EXPECT_EQ(ds.FieldPos("_NullFlags"), 0);
  EXPECT_THROW(ds.Get("_NULLFLAGS"), kit::Error);
}

TEST(FieldTypes, DBaseVersionsWithTheirMemoFiles) {
  testing_support::ScratchDir dir("dbase");
  // dBase III: memo text in 512-byte blocks, ended by 0x1A.
  std::string dbt3(512, '\0');
  // The memo header is block 0, bytes 0–511. The first note starts in block 1 at offset 512. The
  // second starts in block 2 at offset 1024, and its 600 bytes run past the block's end, so the
  // reader must go on to the terminator rather than stop at a block boundary.
  tablebuild::put32(dbt3, 0, 3);
  dbt3 += std::string("primera nota\x1A\x1A", 14);
  dbt3.resize(1024, '\0');
  dbt3 += std::string(600, 'x') + "\x1A\x1A";
  tablebuild::Dbf d3(0x83, 0x01);
  d3.field("NAME", 'C', 300).field("NOTE", 'M', 10);  // a character field past 255
  // A NOTE holding a 10-wide right-aligned number names a memo block; "1" and "2" pick the two
  // notes, and all blanks mean no memo, which reads as empty text.
  d3.record({"uno", "         1"}).record({"dos", "         2"}).record({"tres", "          "});
  std::string bytes3 = d3.bytes();
  // The length 300 keeps its high byte in the decimals count.
  bytes3[32 + 16] = static_cast<char>(300 & 0xFF);
  bytes3[32 + 17] = static_cast<char>(300 >> 8);
  testing_support::writeFile(dir.file("d3.dbf"), bytes3);
  testing_support::writeFile(dir.file("d3.dbt"), dbt3);

  auto t3 = Table::open(dir.file("d3.dbf"));
  EXPECT_EQ(t3->header().fields[0].length, 300u);
  t3->goTo(1);
  EXPECT_EQ(kit::rtrimmed(get(*t3, "NAME").asText()), "uno");
  EXPECT_EQ(get(*t3, "NOTE").asText(), "primera nota");
  t3->goTo(2);
  EXPECT_EQ(get(*t3, "NOTE").asText(), std::string(600, 'x'));
  t3->goTo(3);
  EXPECT_EQ(get(*t3, "NOTE").asText(), "");

  // dBase IV: block size in the header, each memo with its length.
  std::string dbt4(512, '\0');
  tablebuild::put32(dbt4, 0, 2);
  dbt4[20] = 0x00;
  dbt4[21] = 0x02;  // 512
  // The memo's length word counts its 8-byte head as well: 8 + 11 for the 11 characters of "nota
  // dBase4", of which only the text is read back.
  const std::string head = std::string("\xFF\xFF\x08\x00", 4) + le32(8 + 11);
  dbt4 += head + "nota dBase4";
  dbt4.resize(1024, '\0');
  tablebuild::Dbf d4(0x8B, 0x02);
  d4.field("NOTE", 'M', 10).field("N", 'N', 5, 1);
  // NOTE "1" points at block 1, offset 512, where the head and text were placed.
  d4.record({"         1", "  2.5"});
  testing_support::writeFile(dir.file("d4.dbf"), d4.bytes());
  testing_support::writeFile(dir.file("d4.dbt"), dbt4);
  // The table is opened by its stem, without ".dbf".
  auto t4 = Table::open(dir.file("d4"));
  EXPECT_EQ(get(*t4, "NOTE").asText(), "nota dBase4");
  EXPECT_EQ(get(*t4, "N").asNumber(), 2.5);

  // A memo field without any memo file is an open failure.
  testing_support::writeFile(dir.file("nomemo.dbf"), d4.bytes());
  try {
    Table::open(dir.file("nomemo.dbf"));
    FAIL();
  } catch (const kit::Error& e) {
    EXPECT_EQ(e.GENCODE, kit::EG_OPEN);
  }
}

TEST(FieldTypes, TextDecodesFromTheTablesCodePage) {
  testing_support::ScratchDir dir("cp");
  const struct {
    unsigned char mark;
    const char* codePage;
    std::string bytes;
    const char* utf8;
  } cases[] = {
      {0x01, "CP437", "\xA4\x82\xB5\xE1", "ñé╡ß"},
      {0x02, "CP850", "\xA4\x82\xB5\xE1", "ñéÁß"},
      {0x03, "CP1252", "\xF1\xE9\xC1\x80", "ñéÁ€"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    // The second argument is the header mark this case maps to a code page; CodePage() must report
    // that code page's name.
    tablebuild::Dbf dbf(0x03, c.mark);
    dbf.field("TEXT", 'C', 6);
    dbf.record({c.bytes});
    const std::string path = dir.file(std::string("cp") + c.codePage + ".dbf");
    testing_support::writeFile(path, dbf.bytes());
    kit::TDbfDataSet ds;
    ds.cName = path;
    ds.Open();
    EXPECT_STREQ(ds.CodePage(), c.codePage);
    // Four stored bytes in a 6-wide field come back unconverted, with two padding blanks.
    EXPECT_EQ(ds.Get("TEXT").asText(), c.bytes + "  ") << "bytes as stored";
    // Only the conversion through the data set's code page turns the trimmed bytes into the
    // expected UTF-8.
    EXPECT_EQ(kit::toUtf8(kit::rtrimmed(ds.Get("TEXT").asText()), ds.CodePage()), c.utf8);
  }
}

TEST(FieldTypes, KeyTypesFollowTheExpression) {
  // The header is built in memory with no file; keyFormatFor only needs its field names, types and
  // lengths.
  kit::table::DbfHeader h;
  auto add = [&](const char* name, char type, std::uint32_t len) {
    kit::table::DbfField f;
    f.name = name;
    f.type = type;
    f.length = len;
    h.fields.push_back(f);
  };
  add("CODIGO", 'C', 15);
  add("PRECIO", 'N', 12);
  add("ALTA", 'D', 8);
  add("CUANDO", 'T', 8);
  add("ACTIVO", 'L', 1);
  add("CATEGORYNA", 'C', 15);
  // Each case gives the expression, the tag's key length and nullability as inputs; only the
  // resulting kind and integer flag are checked. PRECIO gives an integer numeric key at length 4,
  // a non-integer one at 8, and character at 12. DTOS(ALTA)+CODIGO gives 23, which is 8 + 15.
  const struct {
    const char* expr;
    std::uint16_t keyLength;
    bool nullable;
    char kind;
    bool integer;
  } cases[] = {
      {"CODIGO", 15, false, 'C', false},
      {"Upper(codigo)", 15, false, 'C', false},
      {"articulo->PRECIO", 8, false, 'N', false},
      {"PRECIO", 4, false, 'N', true},
      {"ALTA", 8, false, 'D', false},
      {"alta", 9, true, 'D', false},
      {"CUANDO", 8, false, 'T', false},
      {"ACTIVO", 1, false, 'L', false},
      {"DTOS(ALTA)+CODIGO", 23, false, 'C', false},
      {"STR(PRECIO,10,2)", 10, false, 'C', false},
      {"PRECIO*2", 8, false, 'N', false},
      {"IIF(ACTIVO, ALTA, ALTA)", 8, false, 'D', false},
      {"UPPER(categoryname)", 15, false, 'C', false},  // a long name cut to 10
      {"NOSUCHFIELD", 8, false, 'C', false},           // unknown: character
      {"PRECIO", 12, false, 'C', false},               // a length no number has
      // Other programs' texts are read without raising: loose numbers,
      // unended texts, ! and dotted words.
      {"PRECIO+1.5.0", 8, false, 'N', false},
      {"LEN('no end", 8, false, 'N', false},
      {"VAL([12])", 8, false, 'N', false},
      {"ACTIVO .and. !DELETED()", 1, false, 'L', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expr);
    // The kind is compared as a char, so each KeyKind is expected to carry its letter ('C', 'N',
    // 'D', 'T', 'L').
    const auto f = kit::table::keyFormatFor(c.expr, c.keyLength, c.nullable, h);
    EXPECT_EQ(static_cast<char>(f.kind), c.kind);
    EXPECT_EQ(f.integer, c.integer);
  }
}

// Stored numbers are read to the same double a full decimal conversion
// gives, whatever their width, decimals, sign and padding.
TEST(FieldTypes, StoredNumbersReadExactly) {
  // Trims blanks and NULs at both ends and drops one leading '+', which from_chars would reject.
  // It then parses with from_chars, which stops at the first character that cannot continue a
  // number: "12 3" gives 12, "1,5" gives 1, and "1e5" gives 100000. Text that does not start as a
  // number, such as "--1", "-", "****" or an empty string, gives 0.
  const auto reference = [](const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
    if (b < e && text[b] == '+') ++b;
    double v = 0;
    if (b < e && std::from_chars(text.data() + b, text.data() + e, v).ec != std::errc()) v = 0;
    return v;
  };
  // Some entries do not fit a double exactly. 9999999999999999 rounds to 1e16. 4503599627370497.5
  // lies halfway between two doubles one apart and rounds to the even one, 4503599627370498, so
  // any parser that adds digits in steps and rounds twice would differ.
  std::vector<std::string> texts = {"0", "-0", "  -0.00", "1.", ".5", "-.25", "+7.5", "  12.345\0\0",
                                    "999999999999999", "9999999999999999", "0.1", "0.3", "-5.000",
                                    "1e5", "1,5", "--1", "-", "****", "12 3", "  ", "4503599627370497.5"};
  // A fixed seed makes the 20000 generated texts the same on every run.
  std::mt19937 rng(7);
  for (int n = 0; n < 20000; ++n) {
    const int width = 1 + static_cast<int>(rng() % 20);
    const int decimals = static_cast<int>(rng() % 6);
    std::string digits;
    const int count = 1 + static_cast<int>(rng() % 18);
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + rng() % 10);
    std::string text = rng() % 3 == 0 ? "-" : "";
    text += digits;
    // The point goes in only when the text is longer than the decimals, and the counted length
    // includes a minus sign: "-12" with 2 decimals becomes "-.12".
    if (decimals > 0 && static_cast<int>(text.size()) > decimals)
      text.insert(text.size() - static_cast<std::size_t>(decimals), 1, '.');
    // Texts are left-padded to the width only when shorter, so "40.71" at width 8 becomes "
    // 40.71" and longer texts stay as they are.
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const double got = kit::table::parseStoredNumber(text.data(), text.size());
    const double want = reference(text);
    // The bits are compared, not the values, so -0 against +0 or a one-ulp rounding difference
    // both fail, where EXPECT_EQ on doubles would accept -0 == 0.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "'" << text << "': " << got << " != " << want;
  }
}

// A datetime's day number is any 32-bit integer the file holds: a damaged
// one far beyond the calendars in use still turns into a day of the
// (proleptic Gregorian) calendar, without overflowing on the way.
TEST(FieldTypes, DatetimesOfAnyDayNumber) {
  testing_support::ScratchDir dir("daynumbers");
  const struct {
    std::int32_t julian;
    int year, month, day;
  } cases[] = {
      {2460000, 2023, 2, 24},
      {536870911, 1465190, 7, 12},
      {INT32_MAX, 5874898, 6, 3},
  };
  tablebuild::Dbf dbf(0x30);
  dbf.field("STAMP", 'T', 8);
  // Each record holds the day number followed by a zero time-of-day word.
  for (const auto& c : cases) dbf.record({le32(static_cast<std::uint32_t>(c.julian)) + le32(0)});
  testing_support::writeFile(dir.file("stamps.dbf"), dbf.bytes());
  auto t = Table::open(dir.file("stamps"));
  // Records are numbered from 1, so record r holds cases[r - 1].
  for (std::uint32_t r = 1; r <= std::size(cases); ++r) {
    const auto& c = cases[r - 1];
    SCOPED_TRACE(c.julian);
    t->goTo(r);
    const kit::Timestamp stamp = get(*t, "STAMP").asTimestamp();
    EXPECT_EQ(stamp.julian, c.julian);
    int y = 0, m = 0, d = 0;
    stamp.date().ymd(y, m, d);
    // Year, month and day are folded into one number so a single comparison reports all three. The
    // product is 64-bit because 5874898 * 10000 exceeds the 32-bit range.
    EXPECT_EQ(y * 10000LL + m * 100 + d, c.year * 10000LL + c.month * 100 + c.day);
  }
}
