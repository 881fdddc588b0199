/*
 * Checks that numbers are formatted into fixed-width text through a picture, and checks the
 * half-away-from-zero rounding behind that formatting, both as text and as a whole count of units.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/Picture.h"

// Both pictures are 15 characters wide. Digits are right-aligned behind blanks, a comma appears
// only between digits that are present, and the sign takes a blank position.
TEST(Picture, KioskPicturesGiveFifteenCharacters) {
  const struct {
    double value;
    const char* stock;  // "999,999,999.999"
    const char* price;  // "#999,999,999.99"
  } cases[] = {
      {116, "        116.000", "         116.00"},
      {1234.5, "      1,234.500", "       1,234.50"},
      {0.5, "          0.500", "           0.50"},
      {-5, "         -5.000", "          -5.00"},
      {0, "          0.000", "           0.00"},
      {-0.25, "         -0.250", "          -0.25"},
      {-123, "       -123.000", "        -123.00"},
      {1234567.891, "  1,234,567.891", "   1,234,567.89"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kit::formatPicture(c.value, "999,999,999.999"), c.stock) << c.value;
    EXPECT_EQ(kit::formatPicture(c.value, "#999,999,999.99"), c.price) << c.value;
  }
  // The price picture's leftmost group holds four digits.
  EXPECT_EQ(kit::formatPicture(999999999.999, "#999,999,999.99"), "1000,000,000.00");
}

// Unlike printf-style output, 1.005 rounds to 1.01, and a result that rounds to zero loses its
// minus sign, as with -0.001.
TEST(Picture, RoundsHalfAwayFromZeroOnTheWrittenDecimal) {
  // 2.50 at 7 % tax: 2.675 as a cashier computes it, not 2.67.
  EXPECT_EQ(kit::formatPicture(2.5 + 2.5 * (7.0 / 100), "#999,999,999.99"), "           2.68");
  EXPECT_EQ(kit::formatPicture(100 + 100 * (16.0 / 100), "#999,999,999.99"), "         116.00");
  EXPECT_EQ(kit::formatPicture(-2.675, "9.99"), "*.**");  // no room for the sign
  EXPECT_EQ(kit::roundedDecimal(-2.675, 2), "-2.68");
  EXPECT_EQ(kit::roundedDecimal(-0.001, 2), "0.00");
  EXPECT_EQ(kit::roundedDecimal(9.995, 2), "10.00");
  EXPECT_EQ(kit::roundedDecimal(1.005, 2), "1.01");
  // The same rounding as a number, for what is said of a price shown.
  EXPECT_EQ(kit::roundedUnits(2.5 + 2.5 * (7.0 / 100), 2), 268);
  EXPECT_EQ(kit::roundedUnits(-2.675, 2), -268);
  EXPECT_EQ(kit::roundedUnits(-0.001, 2), 0);
  EXPECT_EQ(kit::roundedUnits(9.995, 2), 1000);
  EXPECT_EQ(kit::roundedUnits(1234.5, 3), 1234500);
  // A count too large for the result, or NaN, gives nullopt.
  EXPECT_EQ(kit::roundedUnits(1e16, 2), std::nullopt);  // 19 digits
  EXPECT_EQ(kit::roundedUnits(std::numeric_limits<double>::quiet_NaN(), 2), std::nullopt);
}

// When a number needs more places than the picture has, every digit and comma position shows an
// asterisk and the point stays. For example, -999999999 needs 16 characters against the 15 of the
// picture.
TEST(Picture, TooWideShowsAsterisks) {
  EXPECT_EQ(kit::formatPicture(1e12, "999,999,999.999"), "***********.***");
  EXPECT_EQ(kit::formatPicture(-999999999, "999,999,999.999"), "***********.***");
}
