// Code pages: the same bytes from iconv (POSIX) and from the system's own
// conversion (Windows), whichever this build has.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/CodePage.h"

namespace {

struct ToUtf8Case {
  const char* bytes;
  const char* codePage;
  const char* utf8;
};

TEST(CodePage, BytesBecomeUtf8) {
  const ToUtf8Case cases[] = {
      {"Caf\xE9", "CP1252", "Café"},
      {"\x80 \x8A\x9F", "CP1252", "€ ŠŸ"},  // letters among 0x80..0x9F
      {"Ni\xF1o \xBF\xA1", "CP1252", "Niño ¿¡"},
      {"\x82\xA4\x81", "CP850", "éñü"},
      {"\x82\xA5", "CP437", "éÑ"},
      {"\x8A\xB9", "CP1250", "Šą"},
      {"\xCF\xF0\xE8", "CP1251", "При"},
      // Bytes the code page leaves undefined do not convert.
      {"a\x81" "b\x8D\x8F\x90\x9D", "CP1252", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x98", "CP1251", "\xEF\xBF\xBD"},
      // A code page nobody knows leaves the bytes as they are.
      {"Caf\xE9", "CP99999", "Caf\xE9"},
      {"plain", "CP1252", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::toUtf8(c.bytes, c.codePage), c.utf8) << c.codePage << " " << c.utf8;
}

struct FromUtf8Case {
  const char* utf8;
  const char* codePage;
  const char* bytes;
};

TEST(CodePage, Utf8BecomesBytes) {
  const FromUtf8Case cases[] = {
      {"Código", "CP1252", "C\xF3" "digo"},
      {"€ ‰ Ÿ", "CP1252", "\x80 \x89 \x9F"},
      {"éñü", "CP850", "\x82\xA4\x81"},
      {"Šą", "CP1250", "\x8A\xB9"},
      // One '?' per character the code page lacks, with no look-alikes.
      {"a\xE4\xB8\xAD" "b", "CP1252", "a?b"},
      {"ő ą", "CP1252", "? ?"},
      {"😀x", "CP1252", "?x"},
      // The controls 0x80..0x9F are no characters of Windows-1252.
      {"\xC2\x81", "CP1252", "?"},
      // Broken UTF-8: one '?' per bad sequence, the rest kept.
      {"a\xC3" "b", "CP1252", "a?b"},
      {"\xE4\xB8" "z", "CP1252", "?z"},
      {"\xC0\x80" "z", "CP1252", "?z"},
      {"\xFF" "z", "CP1252", "?z"},
  };
  for (const auto& c : cases) EXPECT_EQ(kit::fromUtf8(c.utf8, c.codePage), c.bytes) << c.codePage << " " << c.utf8;
}

TEST(CodePage, RecodeGoesThroughUtf8) {
  EXPECT_EQ(kit::recode("\x82", "CP850", "CP1252"), "\xE9");
  EXPECT_EQ(kit::recode("\xB0", "CP850", "CP1252"), "?");  // a shade block
  EXPECT_EQ(kit::recode("\x81", "CP1252", "CP1252"), "\x81");
  EXPECT_EQ(kit::recode("\x81", "", "CP850"), "\x81");
}

}  // namespace
