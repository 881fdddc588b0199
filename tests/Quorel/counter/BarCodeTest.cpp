// GS1 codes and their other spellings, on real codes of each kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Quorel/Source/BarCode.h"

namespace {

using quorel::barcode::OtherSpellings;
using Spellings = std::vector<std::string>;

TEST(BarCode, CheckDigitsOfRealCodes) {
  const struct {
    const char* code;
    bool valid;
  } cases[] = {
      {"4006381333931", true},    // EAN-13
      {"7501055300075", true},    // EAN-13, Mexico
      {"036000291452", true},     // UPC-A
      {"96385074", true},         // EAN-8
      {"00012345600012", true},   // GTIN-14
      {"4006381333932", false},   // one digit off
      {"036000291453", false},
      {"96385075", false},
      {"04252614", false},        // a UPC-E, not an EAN-8
      {"750105530007", false},    // an EAN-13 without its check digit
      {"4011", false},            // a produce code
      {"123456789012345", false}, // 15 digits
      {"75010553000A5", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(quorel::barcode::IsValidGtin(c.code), c.valid) << c.code;
}

TEST(BarCode, UpcEExpandsByThePublishedRule) {
  const struct {
    const char* upcE;
    const char* upcA;  // "" when it is no UPC-E
  } cases[] = {
      {"04252614", "042100005264"},  // last digit 0-2: manufacturer ends in it
      {"01234531", "012300000451"},  // 3
      {"01234543", "012340000053"},  // 4
      {"01234565", "012345000065"},  // 5-9: the product's last digit
      {"12004506", "120000000456"},  // number system 1
      {"04252615", ""},              // wrong check digit
      {"24252614", ""},              // number system 2 has no UPC-E
      {"0425261", ""},
  };
  for (const auto& c : cases) {
    const auto got = quorel::barcode::ExpandUpcE(c.upcE);
    EXPECT_EQ(got.value_or(""), c.upcA) << c.upcE;
    if (got) {
      const Spellings back = quorel::barcode::CompressUpcA(*got);
      EXPECT_NE(std::find(back.begin(), back.end(), c.upcE), back.end()) << c.upcE;
    }
  }
  // Two UPC-E that expand to one UPC-A are both its spellings.
  EXPECT_EQ(quorel::barcode::CompressUpcA("012000000454"), (Spellings{"01204504", "01204534"}));
  EXPECT_TRUE(quorel::barcode::CompressUpcA("036000291452").empty());
}

TEST(BarCode, OtherSpellingsOfEachKind) {
  const struct {
    const char* code;
    Spellings others;
  } cases[] = {
      // UPC-A and its EAN-13 with a leading 0, either way round.
      {"036000291452", {"0036000291452", "00036000291452"}},
      {"0036000291452", {"036000291452", "00036000291452"}},
      // An EAN-13 that does not begin with 0 has only its GTIN-14.
      {"4006381333931", {"04006381333931"}},
      {"07501055300075", {"7501055300075"}},
      // UPC-E to UPC-A and EAN-13, and back.
      {"04252614", {"0042100005264", "042100005264", "00042100005264"}},
      {"042100005264", {"0042100005264", "04252614", "00042100005264"}},
      // EAN-8 and the same GTIN padded with zeros.
      {"96385074", {"0000096385074", "000096385074", "00000096385074"}},
      {"0000096385074", {"000096385074", "96385074", "00000096385074"}},
      // Eight digits valid both as an EAN-8 and as a UPC-E: both families.
      {"01234565",
       {"0000001234565", "000001234565", "00000001234565", "0012345000065", "012345000065", "00012345000065"}},
      // Not GS1 codes, or a wrong check digit: never altered.
      {"7501055300076", {}},
      {"750105530007", {}},
      {"12345678901234", {}},
      {"4011", {}},
      {"CAFE", {}},
      {"ABC-01", {}},
      {"0036000291452 ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const Spellings got = OtherSpellings(c.code);
    EXPECT_EQ(got, c.others) << c.code;
    for (const std::string& s : got) {
      const bool upcE = s.size() == 8 && quorel::barcode::ExpandUpcE(s).has_value();
      EXPECT_TRUE(quorel::barcode::IsValidGtin(s) || upcE) << c.code << " -> " << s;
    }
  }
}

TEST(BarCode, PriceCheckDigitOfScaleLabels) {
  EXPECT_EQ(quorel::barcode::PriceCheckDigit("2875").value_or('?'), '9');
  EXPECT_EQ(quorel::barcode::PriceCheckDigit("14685").value_or('?'), '6');
  EXPECT_EQ(quorel::barcode::PriceCheckDigit("0000").value_or('?'), '0');
  EXPECT_FALSE(quorel::barcode::PriceCheckDigit("123"));
  EXPECT_FALSE(quorel::barcode::PriceCheckDigit("123456"));
  EXPECT_FALSE(quorel::barcode::PriceCheckDigit("12a4"));
}

}  // namespace
