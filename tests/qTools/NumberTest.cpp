// Numbers to text and back: QSTR, pictures, truncation, hexadecimal, amounts
// in words.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Picture.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsNumber.h"
#include "qTools/Source/qToolsString.h"

using namespace qtools;
using kit::Value;

// Each row feeds QSTR a number, width, decimals, trim flag and zero flag, and an empty Value
// leaves that argument out. Width 3 pads 5 to "  5". 12 in width 1 becomes one star because it
// does not fit. With no width, 7 is padded to ten places. -3.456 in width 6 with one decimal
// rounds to "-3.5", padded to six.
TEST(QStr, WidthDecimalsTrimAndZero) {
  const struct {
    Value number, width, decimals;
    bool trim, zero;
    const char* want;
  } cases[] = {
      {5, 3, {}, false, false, "  5"},
      {12, 1, {}, false, false, "*"},
      {Value::number(2.50, 2), {}, {}, true, true, "2.5"},
      {" 7.10 ", {}, {}, true, true, "7.1"},
      {"12.50", {}, {}, false, true, "12.5"},
      {"12.00", {}, {}, false, true, "12"},
      {"100", {}, {}, false, true, "100"},
      {Value::number(12.5, 2), 8, 2, false, false, "   12.50"},
      {Value::number(12.0, 2), 8, 2, true, true, "12"},
      {100, {}, {}, true, true, "100"},
      {7, {}, {}, false, false, "         7"},
      {Value::number(7.25, 2), {}, 2, false, false, ""},  // decimals without a width
      {-3.456, 6, 1, false, false, "  -3.5"},
  };
  // The streamed number names the row in gtest's message when a check does not hold.
  for (const auto& c : cases)
    EXPECT_EQ(QSTR(c.number, c.width, c.decimals, c.trim, c.zero), c.want) << kit::TOSTRING(c.number);
  // A logical is neither number nor text, so QSTR raises kit::Error instead of formatting it.
  EXPECT_THROW(QSTR(Value(true)), kit::Error);
}

// QRZERO drops trailing zeros, and a point left bare, then pads with spaces back to the input's
// length. "12.000" has six characters, so it becomes "12" plus four spaces. The zeros of an
// integer go too: "100" gives "1  ".
TEST(QRZero, KeepsTheLength) {
  EXPECT_EQ(QRZERO("12.500"), "12.5  ");
  EXPECT_EQ(QRZERO("12.000"), "12    ");
  EXPECT_EQ(QRZERO("100"), "1  ");
}

// The date format set next decides the last row, which has no picture. Setting it here keeps the
// result from depending on what an earlier test left.
TEST(QTransform, LibraryCodes) {
  kit::setDateFormat("dd/mm/yyyy");
  // Rows show @z dropping trailing decimal zeros, @F with a pattern ("05/Ma/2024"), @F alone
  // writing the long Spanish form, and @f keeping the numeric month. @s with a width cut "abcdef"
  // to "abc".
  const kit::Date march5 = kit::Date::fromYmd(2024, 3, 5);
  const struct {
    Value value;
    Value picture;
    const char* want;
  } cases[] = {
      {1234.5, "@z 999,999.99", "1,234.5"},
      {Value::number(2, 2), "@z 999.99", "2"},
      {"  3.50", "@z", "3.5"},
      {march5, "@Fdd/mm/yyyy", "05/Ma/2024"},
      {march5, "@F", "05 de Marzo de 2024"},
      {march5, "@F dd", " 05"},
      {march5, "@fdd-mm-yyyy", "05-03-2024"},
      {Value("abcdef"), "@s12XXX", "abc"},
      {march5, {}, "05/03/2024"},
  };
  // QTRANSFORM returns a Value, so each result is read as text before it is compared.
  for (const auto& c : cases) EXPECT_EQ(QTRANSFORM(c.value, c.picture).asText(), c.want) << kit::TOSTRING(c.picture);
  EXPECT_EQ(QTRANSFORM(42).asNumber(), 42);  // no picture: the value itself
  // An @F date picture given a number raises kit::Error.
  EXPECT_THROW(QTRANSFORM(5, "@Fdd"), kit::Error);
}

// @L pads with leading zeros, and a minus sign takes the place of one zero (-5 gives "-005"). @Z
// blanks a value that is zero at the shown decimals, such as 0.004 at two. @E swaps comma and
// point. @B left-justifies, @( brackets negatives, and @X/@C add DB or CR, but not to zero. A
// value too wide gives stars across the template: 123456 in "9999" gives four, and -5 in "@L 9"
// gives one because the sign needs a place.
TEST(Transform, NumberFunctionCodesAndTemplates) {
  const struct {
    Value value;
    const char* picture;
    const char* want;
  } cases[] = {
      {5, "@L 9999", "0005"},
      {-5, "@L 9999", "-005"},
      {1234.5, "@L 999,999.99", "001,234.50"},
      {0, "@Z 999.99", "      "},
      {Value::number(0.004, 3), "@Z 9.99", "    "},
      {1234.5, "@E 999,999.99", "  1.234,50"},
      {12, "@B 9999", "12  "},
      {-12, "@( 9999", "(  12)"},
      {12, "@( 9999", "  12"},
      {-12, "@X 9999", "  12 DB"},
      {12, "@C 9999", "  12 CR"},
      {0, "@C 9999", "   0"},
      {12, "@X 9999", "  12"},
      {12, "***9", "**12"},
      {12, "$$$,$$9", "$$$$$12"},
      {1234, "$$$,$$9", "$$1,234"},
      {Value::number(3.5, 1), "@B", "3.5         "},
      {7, "", "         7"},
      {123456, "9999", "****"},
      {-5, "@L 9", "*"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::TRANSFORM(c.value, c.picture), c.want) << c.picture << " " << kit::TOSTRING(c.value);
}

// "XX-XX" turns "abcdef" into "ab-de": the literal dash also uses up an input character. "@R
// XX-XX" inserts it without using one ("ab-cd"). "!XXXX" upper-cases only the first character and
// pads to the template's length. An empty date shows only its separators, and Nil gives empty text
// under any picture.
TEST(Transform, TextsDatesAndLogicals) {
  kit::setDateFormat("dd/mm/yyyy");
  const struct {
    Value value;
    const char* picture;
    const char* want;
  } cases[] = {
      {"abc", "@!", "ABC"},
      {"ca\xf1\x61", "@!", "CA\xd1\x41"},
      {"abcdef", "XX-XX", "ab-de"},
      {"abcdef", "@R XX-XX", "ab-cd"},
      {"abc", "!XXXX", "Abc  "},
      {kit::Date::fromYmd(2024, 3, 5), "", "05/03/2024"},
      {kit::Date::fromYmd(2024, 3, 5), "@E", "05/03/2024"},
      {kit::Date(), "", "  /  /    "},
      {true, "", "T"},
      {false, "Y", "N"},
      {true, "L", "T"},
      {Value(), "999", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::TRANSFORM(c.value, c.picture), c.want) << c.picture;
  // Under a month-first format with a two-digit year, @E still puts the day first but keeps the
  // format's two-digit year.
  kit::setDateFormat("mm/dd/yy");
  EXPECT_EQ(kit::TRANSFORM(kit::Date::fromYmd(2024, 3, 5), "@E"), "05/03/24");
  // Restores the format so later tests see dd/mm/yyyy again.
  kit::setDateFormat("dd/mm/yyyy");
}

// For plain digit templates, one of them starting with '#', TRANSFORM must match
// kit::formatPicture character for character. The values include a rounding case (2.675), zero, a
// negative and a value too wide for the template (1e12).
TEST(Transform, KioskPicturesGoTheSameWay) {
  for (const double v : {116.0, 1234.5, 0.5, -5.0, 0.0, 2.675, 1e12})
    for (const char* pic : {"999,999,999.999", "#999,999,999.99"})
      EXPECT_EQ(kit::TRANSFORM(v, pic), kit::formatPicture(v, pic)) << v << pic;
}

// QPICSCRLLNUM counts the digits that directly follow the code in the picture. It gives 0 when no
// digit follows or the code is absent.
TEST(QPicScrllNum, DigitsAfterTheCode) {
  EXPECT_EQ(QPICSCRLLNUM("@s12X", "@s"), 2u);
  EXPECT_EQ(QPICSCRLLNUM("@sX", "@s"), 0u);
  EXPECT_EQ(QPICSCRLLNUM("999", "@s"), 0u);
  EXPECT_EQ(QPICSCRLLNUM("@s123", "@s"), 3u);
}

// With the default picture, 1234.5 gets a thousands separator and two decimals. 7 in "999" comes
// back without its padding.
TEST(QNum2Srt, FormatsAndTrims) {
  EXPECT_EQ(QNUM2SRT(1234.5), "1,234.50");
  EXPECT_EQ(QNUM2SRT(7, "999"), "7");
}

// Each digit of the number's text form becomes a 9 and the point is kept. The minus sign and
// thousands commas get no place, so -12.5 gives "99.9" and "1,234.50" gives "9999.99".
TEST(QGetNumPicture, DigitsBecomeNines) {
  EXPECT_EQ(QGETNUMPICTURE(Value::number(1234.50, 2)), "9999.99");
  EXPECT_EQ(QGETNUMPICTURE(Value::number(-12.5, 1)), "99.9");
  EXPECT_EQ(QGETNUMPICTURE(Value("1,234.50")), "9999.99");
}

// Surplus decimals are cut, not rounded: 2.999 at one decimal is 2.9, and -2.999 at two is -2.99,
// towards zero. Asking for more decimals than the value has leaves it unchanged (1.5 at three).
TEST(QNumDec, TruncatesNotRounds) {
  const struct {
    Value in;
    long decimals;
    double want;
  } cases[] = {
      {Value::number(3.14159, 5), 2, 3.14},
      {123, 2, 123},
      {Value::number(2.999, 3), 1, 2.9},
      {Value::number(-2.999, 3), 2, -2.99},
      {Value("5.6789"), 2, 5.67},
      {Value::number(1.5, 1), 3, 1.5},
  };
  // EXPECT_DOUBLE_EQ allows a few units in the last place, since results like 3.14 have no exact
  // binary form.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(QNUMDEC(c.in, 18, c.decimals).asNumber(), c.want) << kit::TOSTRING(c.in);
}

// QDEC counts the decimals of the text form, so the declared decimals count even when they are
// zeros: 1.250 declared with three gives 3.
TEST(QDec, DecimalsOfTheTextForm) {
  EXPECT_EQ(QDEC(123), 0);
  EXPECT_EQ(QDEC(Value::number(1.250, 3)), 3);
  EXPECT_EQ(QDEC(Value("7.5")), 1);
}

// QCHARISNUMBER looks at the first character, so "90" is true and empty text is false. The other
// rows record the answers for mixed text: "ab123" is an integer but "12a3" is not, "x7" is a real
// number, and "a1" is a number but "." is not.
TEST(DigitTests, CharIsNumberIntegerReal) {
  EXPECT_TRUE(QCHARISNUMBER("5"));
  EXPECT_FALSE(QCHARISNUMBER("a"));
  EXPECT_FALSE(QCHARISNUMBER(""));
  EXPECT_TRUE(QCHARISNUMBER("90"));
  EXPECT_TRUE(ISINTEGER("ab123"));
  EXPECT_FALSE(ISINTEGER("12a3"));
  EXPECT_TRUE(ISREALNUMBER("x7"));
  EXPECT_FALSE(ISREALNUMBER("abc"));
  EXPECT_TRUE(QISNUMBER("a1"));
  EXPECT_FALSE(QISNUMBER("."));
}

// Hex digits are accepted in either case.
TEST(Hex, Hex2DecAndHexToNum) {
  EXPECT_EQ(QHEX2DEC("ff"), 255);
  EXPECT_EQ(QHEX2DEC("1A"), 26);
  EXPECT_EQ(QHEX2DEC("g"), -1);  // not a digit: the digit value minus one
  // HEXTONUM skips leading spaces, but a trailing space gives 0 for the whole text. Empty text is
  // 0, and sixteen F's fill all 64 bits without overflow.
  EXPECT_EQ(HEXTONUM("  1A"), 26u);
  EXPECT_EQ(HEXTONUM("1A "), 0u);
  EXPECT_EQ(HEXTONUM(""), 0u);
  EXPECT_EQ(HEXTONUM("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFull);
}

TEST(QRoundBank, TruncatesExceptAtExactHalves) {
  kit::DebugLines lines;
  EXPECT_DOUBLE_EQ(QROUNDBANK(2.5, 0).asNumber(), 3);
  EXPECT_DOUBLE_EQ(QROUNDBANK(2.7, 0).asNumber(), 2);
  EXPECT_DOUBLE_EQ(QROUNDBANK(-2.5, 0).asNumber(), -3);  // towards minus infinity
  EXPECT_DOUBLE_EQ(QROUNDBANK(1.25, 1).asNumber(), 1.3);
  EXPECT_EQ(lines.lines().size(), 20u);  // five lines a call
}

// QNTOSTR writes the amount in Spanish words inside parentheses, then cents as nn/100 and the
// currency text. "D" and "d" give dollars, and "P" or any other code ("X") gives pesos. A negative
// amount loses its words and shows only its cents (-5.25 gives "25/100"). 1000000000 is beyond the
// largest case and gives stars for the cents. Cents are rounded: 0.999 becomes one peso with "00",
// and 12.345 gives "35".
TEST(QNtoStr, AmountsInWords) {
  const struct {
    double amount;
    const char* currency;
    const char* want;
  } cases[] = {
      {0, "P", "( Cero pesos 00/100 m.n. )"},
      {0.50, "P", "( Cero pesos 50/100 m.n. )"},
      {1, "P", "( un pesos 00/100 m.n. )"},
      {15, "P", "( quince pesos 00/100 m.n. )"},
      {16, "P", "( dieciseis pesos 00/100 m.n. )"},
      {21, "P", "( veintiun pesos 00/100 m.n. )"},
      {20, "P", "( veinte pesos 00/100 m.n. )"},
      {35, "P", "( treinta y cinco pesos 00/100 m.n. )"},
      {100, "P", "( cien pesos 00/100 m.n. )"},
      {101, "P", "( ciento un pesos 00/100 m.n. )"},
      {500, "P", "( quinientos pesos 00/100 m.n. )"},
      {1000, "P", "( un mil pesos 00/100 m.n. )"},
      {1001, "P", "( un mil un pesos 00/100 m.n. )"},
      {1500, "P", "( un mil quinientos pesos 00/100 m.n. )"},
      {21000, "P", "( veintiun mil pesos 00/100 m.n. )"},
      {100000, "P", "( cien mil pesos 00/100 m.n. )"},
      {1000000, "P", "( un mill\xf3n pesos 00/100 m.n. )"},
      {2000000, "P", "( dos millones pesos 00/100 m.n. )"},
      {200000000, "P", "( doscientos millones pesos 00/100 m.n. )"},
      {999999999.99, "P",
       "( novecientos noventa y nueve millones novecientos noventa y nueve mil novecientos noventa y "
       "nueve pesos 99/100 m.n. )"},
      {116, "D", "( ciento dieciseis Dolares de los Estados Unidos de Am\xe9rica 00/100 USD )"},
      {116, "d", "( ciento dieciseis Dolares de los Estados Unidos de Am\xe9rica 00/100 USD )"},
      {1000, "D", "( un mil Dolares de los Estados Unidos de Am\xe9rica 00/100 USD )"},
      {-5.25, "P", "( pesos 25/100 m.n. )"},
      {1000000000, "P", "( pesos ************/100 m.n. )"},
      {0.999, "P", "( un pesos 00/100 m.n. )"},
      {12.345, "X", "( doce pesos 35/100 m.n. )"},
  };
  for (const auto& c : cases) EXPECT_EQ(QNTOSTR(c.amount, c.currency), c.want) << c.amount;
}

// Each hex pair becomes one byte, and a pair that is not hex becomes a zero byte ("41zz" gives 'A'
// and NUL). Text of odd length gives empty text. Across the three calls exactly one line is
// logged.
TEST(Hex, Hex2AsciiAndBase64) {
  kit::DebugLines lines;
  EXPECT_EQ(QHEX2ASCII("414243"), "ABC");
  EXPECT_EQ(QHEX2ASCII("41zz"), std::string("A\0", 2));
  EXPECT_EQ(QHEX2ASCII("414"), "");
  ASSERT_EQ(lines.lines().size(), 1u);
  EXPECT_EQ(lines.lines()[0], "Input string was not in a correct format.");
  // QHEX2BASE64 turns the pairs into bytes, then Base64-encodes them: three bytes make four
  // characters.
  EXPECT_EQ(QHEX2BASE64("616263"), "YWJj");
}
