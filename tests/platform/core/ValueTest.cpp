/*
 * Checks the value type and the helpers around it: text forms, emptiness, array sharing, the two
 * equality rules and leading-number reading. It also checks dates and times, code-page conversion,
 * and reading and writing whole files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

using kit::Array;
using kit::Value;

// The date format is set first because dates are written through it, and an empty date keeps the
// shape of that format in blanks. The decimal count pads 1.5 to "1.50" but doesn't cut 1/3 short.
TEST(ToString, TextFormsOfEachKind) {
  kit::setDateFormat("dd/mm/yyyy");
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value("abc "), "abc "},
      {Value(12), "12"},
      {Value(-3), "-3"},
      {Value::number(1.5, 2), "1.50"},
      {Value::number(1.0 / 3.0, 2), "0.3333333333333333"},
      {Value::number(12.5, 1), "12.5"},
      {Value(true), ".T."},
      {Value(false), ".F."},
      {Value(), "NIL"},
      {Value(kit::Date::fromYmd(2024, 3, 5)), "05/03/2024"},
      {Value(kit::Date{}), "  /  /    "},
      {Value(kit::Timestamp{kit::Date::fromYmd(2024, 3, 5).julian, 45296789}), "05/03/2024 12:34:56.789"},
      {Value(Array{1, 2}), ""},
      {Value(kit::Map()), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::TOSTRING(c.value), c.text);
}

// Text made only of blanks, tabs or line ends counts as empty, as do zero, false, NIL and an array
// with no elements. An array that holds a NIL is not empty.
TEST(Value, EmptinessFollowsTheLibraryRules) {
  EXPECT_TRUE(Value().isEmpty());
  EXPECT_TRUE(Value(" \t\r\n").isEmpty());
  EXPECT_FALSE(Value(" x").isEmpty());
  EXPECT_TRUE(Value(0).isEmpty());
  EXPECT_TRUE(Value(false).isEmpty());
  EXPECT_TRUE(Value(Array{}).isEmpty());
  EXPECT_FALSE(Value(Array{Value()}).isEmpty());
}

// Copying a Value shares the array, so an append through b is seen through a; deepCopy gives an
// independent array.
TEST(Value, ArraysAreSharedByReference) {
  Value a = Array{1, 2};
  Value b = a;
  b.asArray().append(3);
  EXPECT_EQ(a.asArray().size(), 3u);
  Array deep = a.asArray().deepCopy();
  deep.append(4);
  EXPECT_EQ(a.asArray().size(), 3u);
}

// exactEquals compares whole strings and throws Error for a string against a number. listMatches
// accepts a prefix, answers false instead of throwing for mixed kinds, and ignores the decimal
// counts of numbers.
TEST(Value, ExactAndListSearchEqualities) {
  EXPECT_TRUE(kit::exactEquals(Value("AB"), Value("AB")));
  EXPECT_FALSE(kit::exactEquals(Value("ABC"), Value("AB")));
  EXPECT_FALSE(kit::exactEquals(Value(), Value(1)));
  EXPECT_THROW(kit::exactEquals(Value("1"), Value(1)), kit::Error);
  EXPECT_TRUE(kit::listMatches(Value("ABC"), Value("AB")));
  EXPECT_TRUE(kit::listMatches(Value("ABC"), Value("")));
  EXPECT_FALSE(kit::listMatches(Value("1"), Value(1)));
  EXPECT_TRUE(kit::listMatches(Value(2), Value::number(2.0, 2)));
}

TEST(Val, ReadsTheLeadingNumber) {
  EXPECT_EQ(kit::VAL("1-2").asNumber(), 1);
  EXPECT_EQ(kit::VAL(".16").asNumber(), 0.16);
  // The decimal count comes from the digits written after the point, so ".16" has 2.
  EXPECT_EQ(kit::VAL(".16").decimals(), 2);
  EXPECT_EQ(kit::VAL("-3").asNumber(), -3);
  EXPECT_EQ(kit::VAL("abc").asNumber(), 0);
  // Too many digits give infinity, and a value below the smallest double gives 0.
  EXPECT_EQ(kit::VAL("1" + std::string(400, '0')).asNumber(), HUGE_VAL);  // beyond a double
  EXPECT_EQ(kit::VAL("-0." + std::string(400, '0') + "1").asNumber(), 0);
}

TEST(Dates, JulianRoundTripAndFormat) {
  for (int y : {1900, 1999, 2000, 2024, 2099}) {
    const kit::Date d = kit::Date::fromYmd(y, 2, 28);
    int yy, mm, dd;
    d.ymd(yy, mm, dd);
    // Year, month and day are packed into one number so that a single comparison checks all three.
    EXPECT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + 228);
  }
  EXPECT_TRUE(kit::Date::fromYmd(2023, 2, 29).empty());
  EXPECT_EQ(kit::parseDate("29/02/2024", "dd/mm/yyyy"), kit::Date::fromYmd(2024, 2, 29));
  EXPECT_EQ(kit::Date::fromYmd(2024, 3, 5).dtos(), "20240305");
}

// formatTime first reduces the count modulo one day. For example, INT32_MAX is 24 whole days plus
// 73883647 ms, which gives 20:31:23.647. The letters h, m, s and f are fields in either case, and
// any other character is copied as it is.
TEST(Times, TimeOfDayThroughAFormat) {
  constexpr std::int64_t kDay = 86400000;
  const struct {
    std::int64_t millis;
    const char* fmt;
    const char* text;
  } cases[] = {
      {0, "hh:mm:ss", "00:00:00"},
      {0, "hh:mm:ss.fff", "00:00:00.000"},
      {kDay - 1, "hh:mm:ss.fff", "23:59:59.999"},
      {kDay - 1, "hh:mm:ss", "23:59:59"},  // cut, not rounded to the next day
      {45296789, "hhmmss", "123456"},
      {47229042, "hhmmssfff", "130709042"},
      {45296789, "Thh:mm:ss.fff", "T12:34:56.789"},
      {45296789, " - HH:MM", " - 12:34"},
      {45296789, "h.m", "2.4"},  // a run of one keeps the last digit
      // A day or more, or a negative count, from a damaged timestamp field:
      // the hour still runs 00 to 23.
      {kDay, "hh:mm:ss.fff", "00:00:00.000"},
      {kDay + 3600000, "hh:mm:ss", "01:00:00"},
      {100 * 3600000, "hh:mm:ss", "04:00:00"},
      {-1, "hh:mm:ss.fff", "23:59:59.999"},
      {INT32_MAX, "hh:mm:ss.fff", "20:31:23.647"},
      {INT32_MIN, "hh:mm:ss.fff", "03:28:36.352"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kit::formatTime(c.millis, c.fmt), c.text) << c.millis << " " << c.fmt;
  EXPECT_EQ(kit::formatTime(45296789), "12:34:56");
}

#include "platform/core/CodePage.h"
#include "platform/core/TextFile.h"

#include <filesystem>

TEST(CodePage, ConvertsBothWays) {
  // With no code page named, toUtf8 reads Windows-1252; fromUtf8 writes "?" for any character that
  // has no byte in that code page.
  EXPECT_EQ(kit::toUtf8("Caf\xE9"), "Café");
  EXPECT_EQ(kit::toUtf8("\x82", "CP850"), "é");
  EXPECT_EQ(kit::toUtf8("\x82", "CP437"), "é");
  EXPECT_EQ(kit::fromUtf8("Código"), "C\xF3" "digo");
  EXPECT_EQ(kit::fromUtf8("a\xE4\xB8\xAD" "b"), "a?b");
  EXPECT_STREQ(kit::codePageForMark(0), "CP1252");
  EXPECT_STREQ(kit::codePageForMark(0x02), "CP850");
}

TEST(TextFile, WholeFileRoundTripWithEndOfFileByte) {
  const auto dir = std::filesystem::temp_directory_path() / "quorel-textfile";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.txt").string();
  ASSERT_TRUE(kit::writeWholeFile(path, "one\r\n"));
  // writeWholeFile adds an end-of-file byte, so five bytes of text become six on disk.
  // readWholeFile drops that byte again, while readFileBytes keeps it.
  EXPECT_EQ(std::filesystem::file_size(path), 6u);
  EXPECT_EQ(kit::readWholeFile(path).value(), "one\r\n");
  EXPECT_EQ(kit::readFileBytes(path).value(), "one\r\n\x1A");
  EXPECT_FALSE(kit::readFileBytes((dir / "missing").string()).has_value());
  EXPECT_FALSE(kit::readWholeFile((dir / "missing").string()).has_value());
  EXPECT_FALSE(kit::writeWholeFile((dir / "no/such/dir/x").string(), "x"));
  std::filesystem::remove_all(dir);
}
