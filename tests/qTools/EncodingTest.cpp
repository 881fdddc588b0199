// Base64, UTF-8, digit texts, XML and certificate dates.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/core/LogDebug.h"
#include "qTools/Source/qSSL.h"
#include "qTools/Source/qToolsString.h"

using namespace qtools;

TEST(Base64, EncodeAsTheStandardSays) {
  const struct {
    std::string text, code;
  } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"},
               {std::string("\xff\x00\xfe", 3), "/wD+"}};
  for (const auto& c : cases) {
    // Both encoders must give the standard padded Base64 text, and decoding must restore the
    // bytes, NUL and high bytes included.
    EXPECT_EQ(HB_BASE64ENCODE(c.text), c.code);
    EXPECT_EQ(QSTR2BASE64(c.text), c.code);
    EXPECT_EQ(HB_BASE64DECODE(c.code), c.text);
  }
}

TEST(Base64, DecodeRejectsOrSkips) {
  const struct {
    const char* code;
    std::string want;
  } cases[] = {{"YQ==", "a"},   {"YQ=", ""},        {"Y Q = =", "a"}, {"YQ*=", ""},
               {"YW\r\nJj", "abc"}, {"Y", ""},     {"====", ""},     {"YWJjZA\t==", "abcd"}};
  for (const auto& c : cases) {
    EXPECT_EQ(HB_BASE64DECODE(c.code), c.want) << c.code;
    EXPECT_EQ(QBASE64TOSTR(c.code), c.want) << c.code;
  }
}

TEST(Utf8, Detection) {
  const struct {
    std::string text;
    int pending;
    int want;
  } cases[] = {
      {"abc", 0, 2}, {"\xc3\xa9" "a", 0, 1}, {"\xe9" "a", 0, 3}, {"\xc3", 0, 1},
      {"\xa9" "a", 1, 1}, {"\xa9", 0, 3}, {"\xe2\x82\xac", 0, 1}, {"\xf8\x80", 0, 3}, {"", 0, 2},
  };
  // The second argument is how many continuation bytes are still due. The result is 3 when a byte
  // cannot stand where it does, 1 when multi-byte UTF-8 was seen even if cut at the end, and 2 for
  // ASCII or empty text.
  for (const auto& c : cases) EXPECT_EQ(QSTRISUTF8(c.text, c.pending), c.want) << c.text;
}

TEST(Utf8, ToAndFromSingleBytes) {
  EXPECT_EQ(QSTR2UTF8("\xe9"), "\xc3\xa9");
  EXPECT_EQ(QASC2UTF8('A'), "A");
  EXPECT_EQ(QUTF8TOSTR("\xc3\xa9"), "\xe9");
  EXPECT_EQ(HB_UTF8TOSTR("\xc3\xa9"), "\xe9");
  // A character beyond one byte keeps only its low eight bits, so the four-byte sequence below
  // yields NUL.
  EXPECT_EQ(QUTF8TOSTR("\xe2\x82\xac" "a"), "\xac" "a");
  EXPECT_EQ(QUTF8TOSTR("a\xe9z"), "a z");        // a lone high byte is one blank
  EXPECT_EQ(QUTF8TOSTR("\xe2\x82"), "  ");       // a cut sequence reads nothing past the end
  EXPECT_EQ(QUTF8TOSTR("\xf0\x9f\x98\x80"), std::string(1, '\0'));
  std::size_t pos = 0;
  // One character is read at pos, and pos is left on its last byte, 1 for this two-byte sequence.
  EXPECT_EQ(QUTF8TOASC("\xc3\xb1", pos), '\xf1');
  EXPECT_EQ(pos, 1u);
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  // Every byte value survives a round trip through UTF-8.
  EXPECT_EQ(QUTF8TOSTR(QSTR2UTF8(all)), all);
}

TEST(Java2Utf8, HexEscapesBecomeBytes) {
  kit::DebugLines lines;
  EXPECT_EQ(JAVA2UTF8("a\\x41b"), "aAb");
  EXPECT_EQ(JAVA2UTF8("\\x41\\x42\\x41"), "ABA");
  // \x with non-hex digits becomes NUL, and a cut escape at the end stays as written.
  EXPECT_EQ(JAVA2UTF8("\\xzz"), std::string(1, '\0'));
  EXPECT_EQ(JAVA2UTF8("tail\\x4"), "tail\\x4");
  // Four calls leave four debug lines.
  EXPECT_EQ(lines.lines().size(), 4u);
}

TEST(Escaped, EnyeTest) {
  // True for the two-byte UTF-8 form, false for the single-byte form of the same letter.
  EXPECT_TRUE(QSTRISSCAPED("ESPA\xc3\x91" "A"));
  EXPECT_FALSE(QSTRISSCAPED("ESPA\xd1" "A"));
  EXPECT_EQ(QSCAPEDTOSTRING("x"), "x");
}

TEST(DigitTexts, BinaryAndDecimalCodes) {
  EXPECT_EQ(QSTRTOBIN("A"), "01000001");
  EXPECT_EQ(QSTRTOBIN("\xff\x01"), "1111111100000001");
  // Only the first byte is converted, and an empty text counts as a zero byte.
  EXPECT_EQ(QCHARTOBIN("AB"), "01000001");
  EXPECT_EQ(QCHARTOBIN(""), "00000000");
  // Each byte's decimal code, each followed by a comma.
  EXPECT_EQ(QSTR2ASCII("AB"), "65,66,");
  EXPECT_EQ(QSTR2ASCII("\xe9"), "233,");
}

TEST(XmlValid, OneLine) {
  // Each line is trimmed, CR, LF, tabs and literal \n sequences are dropped, and text between tags
  // is trimmed.
  EXPECT_EQ(XMLVALID("  <a>\r\n\t<b> x </b>\\n\r\n</a>  "), "<a><b>x</b></a>");
  // Runs of spaces inside a tag shrink to one.
  EXPECT_EQ(XMLVALID("<a  b=\"1\">"), "<a b=\"1\">");
}

TEST(NewNode, ElementWithAttributesAndTrimmedText) {
  kit::Map attrs;
  attrs.set("id", 7);
  attrs.set("nombre", "Caf\xe9");
  const auto node = NEWNODE("item", kit::Value("  hola  "), attrs);
  EXPECT_EQ(node->className(), "TXMLNODE");
  const std::string xml = xmlNodeText(*node);
  // The checks look for substrings, so attribute order is not tested; the text is trimmed and the
  // single-byte attribute value is kept.
  EXPECT_NE(xml.find("<item"), std::string::npos) << xml;
  EXPECT_NE(xml.find("id=\"7\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("nombre=\"Caf\xe9\""), std::string::npos) << xml;
  EXPECT_NE(xml.find(">hola</item>"), std::string::npos) << xml;
  EXPECT_EQ(xmlNodeText(*NEWNODE("vacio")), "<vacio/>");
  EXPECT_EQ(xmlNodeText(*NEWNODE("n", kit::Value(5))), "<n></n>");  // no trim: the empty text
}

TEST(X509ToStrDateTime, CertificateDates) {
  // Months match without case, the day may be space-padded, and GMT is optional; the result is
  // yyyymmdd - hh:mm:ss.
  EXPECT_EQ(X509TOSTRDATETIME("Mar  5 12:34:56 2024 GMT"), "20240305 - 12:34:56");
  EXPECT_EQ(X509TOSTRDATETIME("dec 31 23:59:59 1999"), "19991231 - 23:59:59");
  const std::regex now("\\d{8} - \\d\\d:\\d\\d:\\d\\d");
  // Short text, an unknown month, day 0 or year 0 still give a date and time in that same shape,
  // not an empty string.
  for (const char* bad : {"short", "Xyz  5 12:34:56 2024", "Mar  0 12:34:56 2024", "Mar  5 12:34:56 0", ""})
    EXPECT_TRUE(std::regex_match(X509TOSTRDATETIME(bad), now)) << bad;
}
