// Numbers read and written with the point as the decimal mark, under the C
// locale and under one that writes decimals with a comma.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "platform/core/NumberText.h"
#include "tests/support/LocaleSupport.h"

namespace {

// Parameterized by a locale name, so each test here runs once under the C locale and once under a
// locale that writes decimals with a comma; the expected texts are the same for both.
class NumberText : public testing::TestWithParam<const char*> {
 protected:
  // Confirms that the comma locale really took effect before any test relies on it; otherwise a
  // pass under it would prove nothing about the decimal mark.
  void SetUp() override {
    if (std::string(GetParam()) == "C") return;
    char probe[8];
    // 1.5 is exact in binary, so the probe can differ only in its decimal mark.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
#ifdef _WIN32
    // On Windows the locale may not exist, so the test is skipped rather than failed.
    if (!locale_.ok() || std::string(probe) != "1,5")
      GTEST_SKIP() << "this Windows has no locale " << GetParam() << " that writes 1,5";
#else
    ASSERT_TRUE(locale_.ok()) << testing_support::missingLocaleMessage(GetParam());
    ASSERT_STREQ(probe, "1,5") << GetParam() << " should write decimals with a comma";
#endif
  }

 private:
  // It is built with the fixture, before SetUp runs, so the probe already sees this locale.
  testing_support::ScopedLocale locale_{GetParam()};
};

// readNumber takes the longest leading number it can and reports how many characters that was. For
// "1.2.3" it takes "1.2", which is 3 characters. For "1e" the bare exponent mark is left, so only
// 1 character is taken.
TEST_P(NumberText, ReadsTheNumberAtTheStartOfATextAndSaysHowMuchItTook) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    std::size_t taken;  // 0: no number, and the value 0
    double value;
  } cases[] = {
      {"12", 2, 12},
      {"-3.5", 4, -3.5},
      {"+.5", 3, 0.5},
      {"7.", 2, 7},
      {"2.5", 3, 2.5},
      {"0.16", 4, 0.16},
      {"99.50", 5, 99.5},
      {"1e3", 3, 1000},
      {"2.5E-2", 6, 0.025},
      {"-4e+2", 5, -400},
      {"1e", 1, 1},  // an exponent without digits is not one
      {"12abc", 2, 12},
      {"1-2", 1, 1},
      {"1.2.3", 3, 1.2},
      {"1,5", 1, 1},  // the comma is no decimal mark
      {"0x10", 1, 0},
      {"", 0, 0},
      {" 5", 0, 0},
      {"-", 0, 0},
      {".", 0, 0},
      {"-.e5", 0, 0},
      {"+-5", 0, 0},
      {"--5", 0, 0},
      {"abc", 0, 0},
      {"inf", 0, 0},
      {"nan", 0, 0},
      // Many digits: past fifteen the full conversion takes over.
      {"999999999999999", 15, 999999999999999.0},
      {"123456789012345.6", 17, 123456789012345.6},
      {"0.1234567890123456789", 21, 0.1234567890123456789},
      {"9007199254740993", 16, 9007199254740992.0},  // 2^53 + 1: the tie goes to even
      {"000000000000000000001.5", 23, 1.5},
      // Beyond a double's range: infinity with its sign, or zero.
      {"1e400", 5, inf},
      {"-1e400", 6, -inf},
      {"1e-400", 6, 0},
      {"0.00001e-320", 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const kit::NumberRead n = kit::readNumber(c.text);
    EXPECT_EQ(n.taken, c.taken);
    EXPECT_EQ(n.value, c.value);
  }
  // EXPECT_EQ can't tell -0 from 0, so the sign bit is checked on its own.
  const kit::NumberRead zero = kit::readNumber("-0");
  EXPECT_EQ(zero.taken, 2u);
  EXPECT_TRUE(zero.value == 0 && std::signbit(zero.value));
  // Seventeen digits and then 292 zeros make a 309-digit integer that rounds to the largest finite
  // double.
  const kit::NumberRead largest = kit::readNumber("17976931348623157" + std::string(292, '0'));
  EXPECT_EQ(largest.taken, 309u);
  EXPECT_EQ(largest.value, DBL_MAX);
  // A 401-digit integer overflows to infinity, yet every digit still counts as taken.
  const kit::NumberRead huge = kit::readNumber("1" + std::string(400, '0'));
  EXPECT_EQ(huge.taken, 401u);
  EXPECT_EQ(huge.value, inf);
}

// parseNumber accepts a text only when all of it is a number; spaces, a comma, trailing letters,
// or a sign or exponent without digits give nullopt.
TEST_P(NumberText, ParsesAWholeTextOrNothing) {
  EXPECT_EQ(kit::parseNumber("2.5"), 2.5);
  EXPECT_EQ(kit::parseNumber("-0.001"), -0.001);
  EXPECT_EQ(kit::parseNumber("1E3"), 1000);
  for (const char* bad : {"", " 2.5", "2.5 ", "2,5", "1.000,50", "2.5x", "e5", "+", "1e"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(kit::parseNumber(bad), std::nullopt);
  }

  // The range is checked for the type asked for: 2147483647 fits int, 2147483648 doesn't, and the
  // minimum of long long is accepted.
  EXPECT_EQ(kit::parseInteger<int>("42"), 42);
  EXPECT_EQ(kit::parseInteger<int>("+42"), 42);
  EXPECT_EQ(kit::parseInteger<int>("-42"), -42);
  EXPECT_EQ(kit::parseInteger<int>("007"), 7);
  EXPECT_EQ(kit::parseInteger<int>("2147483647"), 2147483647);
  EXPECT_EQ(kit::parseInteger<long long>("-9223372036854775808"), std::numeric_limits<long long>::min());
  for (const char* bad : {"", "+", "-", "+-4", "4.0", "1e3", " 1", "1 ", "2147483648", "0x10"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(kit::parseInteger<int>(bad), std::nullopt);
  }
  // A minus sign is refused for an unsigned type rather than wrapping round.
  EXPECT_EQ(kit::parseInteger<unsigned>("-1"), std::nullopt);
  EXPECT_EQ(kit::parseInteger<unsigned long long>("18446744073709551615"), 18446744073709551615ull);
}

// The rounding works on the exact binary value. 0.125 and 2.5 are exact ties and go to the even
// digit. 2.675 and 1.005 are stored just below their ties, so they round down. A negative decimal
// count writes no decimal part.
TEST_P(NumberText, WritesWhatPrintfWritesInTheCLocale) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } fixed[] = {
      {99.5, 2, "99.50"},
      {-1234.5678, 3, "-1234.568"},
      {0.5, 0, "0"},  // ties of the binary value go to the even digit
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {-0.5, 0, "-0"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {123456789.125, 2, "123456789.12"},
      {2.675, 2, "2.67"},  // below the tie as a double
      {1.005, 2, "1.00"},
      {-0.0, 2, "-0.00"},
      {-0.001, 2, "-0.00"},
      {7, -1, "7"},
      {1e21, 2, "1000000000000000000000.00"},
      {0.1, 20, "0.10000000000000000555"},
      {1.0 / 3.0, 17, "0.33333333333333331"},
      {5e-324, 3, "0.000"},
  };
  for (const auto& c : fixed) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kit::fixedText(c.value, c.decimals), c.text);
  }
  // The largest double has 309 integer digits, so with ".00" the text is 312 characters.
  const std::string largest = kit::fixedText(DBL_MAX, 2);
  EXPECT_EQ(largest.size(), 312u);
  EXPECT_EQ(largest.substr(0, 20), "17976931348623157081");
  EXPECT_EQ(largest.substr(309), ".00");
  // Five digits don't fit in 4 bytes, and writeFixed reports that with a null pointer.
  char small[4];
  EXPECT_EQ(kit::writeFixed(small, small + sizeof small, 12345, 0), nullptr);

  // The count is the number of digits after the point, and the exponent has a sign and at least
  // two digits, or three as in e-300.
  const struct {
    double value;
    int digits;
    const char* text;
  } scientific[] = {
      {125, 2, "1.25e+02"},
      {0, 14, "0.00000000000000e+00"},
      {1e-300, 3, "1.000e-300"},
      {-2.5, 0, "-2e+00"},
      {123456.789, 14, "1.23456789000000e+05"},
  };
  for (const auto& c : scientific) {
    SCOPED_TRACE(c.text);
    char buf[64];
    char* const end = kit::writeScientific(buf, buf + sizeof buf, c.value, c.digits);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::string(buf, end), c.text);
  }
}

// What is written reads back as the same number.
TEST_P(NumberText, RoundTrips) {
  std::mt19937_64 random(20240611);
  std::vector<double> values = {0.1, 1.0 / 3.0, 1e-5, 123456.789, -7.25, DBL_MAX, DBL_MIN, 9007199254740992.0};
  for (int i = 0; i < 2000; ++i) {
    const double mantissa = std::uniform_real_distribution<double>(-1, 1)(random);
    // A mantissa in (-1, 1) scaled by a power of 2 from -60 to 60 spreads the values over many
    // magnitudes.
    values.push_back(std::ldexp(mantissa, std::uniform_int_distribution<int>(-60, 60)(random)));
  }
  for (double v : values) {
    SCOPED_TRACE(v);
    char buf[64];
    char* const end = kit::writeScientific(buf, buf + sizeof buf, v, 16);  // 17 digits identify a double
    ASSERT_NE(end, nullptr);
    // The comparison is ==, so the parse must give back the exact double, with no tolerance.
    EXPECT_EQ(kit::parseNumber(std::string_view(buf, static_cast<std::size_t>(end - buf))), v);
  }
  // Amounts in cents come back as the same double from their two decimals.
  for (long cents = -100000; cents <= 100000; cents += 37) {
    // For example, 37 cents is the double nearest 0.37; it is written "0.37" and parses back to
    // that same double.
    const double amount = static_cast<double>(cents) / 100;
    EXPECT_EQ(kit::parseNumber(kit::fixedText(amount, 2)), amount) << cents;
  }
}

#ifndef _WIN32
// glibc's printf is the reference: under any locale it differs from the C
// one only in the decimal mark (no grouping without the ' flag).
TEST_P(NumberText, AgreesWithPrintfDigitForDigit) {
  // Each value is compared with snprintf under the current locale, after its comma is turned into
  // a point.
  std::mt19937_64 random(7);
  for (int i = 0; i < 3000; ++i) {
    const double v = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                std::uniform_int_distribution<int>(-40, 70)(random));
    for (int decimals : {0, 1, 2, 3, 6, 17}) {
      char expected[512];
      std::snprintf(expected, sizeof expected, "%.*f", decimals, v);
      for (char& c : expected) c = c == ',' ? '.' : c;
      ASSERT_EQ(kit::fixedText(v, decimals), expected) << v;
    }
    char expected[64], got[64];
    std::snprintf(expected, sizeof expected, "%.14e", v);
    for (char& c : expected) c = c == ',' ? '.' : c;
    char* const end = kit::writeScientific(got, got + sizeof got, v, 14);
    ASSERT_EQ(std::string(got, end), expected);
  }
}
#endif

// The instances get the names C and DecimalComma instead of the locale's own name.
INSTANTIATE_TEST_SUITE_P(Locales, NumberText, testing::Values("C", testing_support::kCommaLocale),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) == "C" ? std::string("C") : std::string("DecimalComma");
                         });

}  // namespace
