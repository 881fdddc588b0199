// The kiosk's sound: amounts as a person says them, the tones, and speech by
// espeak-ng measured for length (not by ear).
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "Quorel/Source/ArticleDisplay.h"
#include "Quorel/Source/Sonido.h"
#include "tests/support/TestSupport.h"

namespace {

// Each row pairs an amount with its expected Spanish wording; the rows cover the shortened forms
// before "pesos" (un, veintiún, ciento un), zero, negatives, "de pesos" after round millions and
// rounding to the cent, e.g. 19.999 is said as "veinte pesos" with no centavos part.
TEST(Sonido, AmountsOfMoneyAsAPersonSaysThem) {
  const struct {
    double amount;
    const char* said;
  } cases[] = {
      {89.90, "ochenta y nueve pesos con noventa centavos"},
      {26.50, "veintiséis pesos con cincuenta centavos"},
      {1, "un peso"},
      {1.01, "un peso con un centavo"},
      {21, "veintiún pesos"},
      {31.21, "treinta y un pesos con veintiún centavos"},
      {0.5, "cincuenta centavos"},
      {0, "cero pesos"},
      {100, "cien pesos"},
      {101, "ciento un pesos"},
      {116, "ciento dieciséis pesos"},
      {1000, "mil pesos"},
      {1201, "mil doscientos un pesos"},
      {21000, "veintiún mil pesos"},
      {12499, "doce mil cuatrocientos noventa y nueve pesos"},
      {555555.55, "quinientos cincuenta y cinco mil quinientos cincuenta y cinco pesos con cincuenta y cinco centavos"},
      {1000000, "un millón de pesos"},
      {2000000, "dos millones de pesos"},
      {1000001, "un millón un pesos"},
      {-5, "menos cinco pesos"},
      {19.999, "veinte pesos"},  // to the cent
  };
  // Streaming the amount names the failing row, which the loop alone would not show.
  for (const auto& c : cases) EXPECT_EQ(quorel::SpokenAmount(c.amount), c.said) << c.amount;
}

// The spoken text is the description, a period and a space, then the amount; the last two checks
// show that a NaN price, or one as large as 1e15, leaves only the description.
TEST(Sonido, WhatIsSaidForAnArticle) {
  EXPECT_EQ(quorel::SpokenArticle("Jab\xF3n de tocador 150 g", 21.92),
            "Jabón de tocador 150 g. veintiún pesos con noventa y dos centavos");
  EXPECT_EQ(quorel::SpokenArticle("Pantalla LED", 14498.84),
            "Pantalla LED. catorce mil cuatrocientos noventa y ocho pesos con ochenta y cuatro centavos");
  // No amount to say: the description alone.
  EXPECT_EQ(quorel::SpokenArticle("Sin precio", std::numeric_limits<double>::quiet_NaN()), "Sin precio");
  EXPECT_EQ(quorel::SpokenArticle("Sin precio", 1e15), "Sin precio");
}

// The C library's numbers in the locale of a shop in Argentina (a decimal
// comma), as long as the test runs.
class ArgentineLocale {
 public:
  // Tries two spellings of the Argentine UTF-8 locale name and stops at the first one setlocale
  // accepts; if neither exists, the locale is left as it was and active() reports false.
  ArgentineLocale() {
    for (const char* name : {"es_AR.UTF-8", "es_AR.utf8"})
      if (std::setlocale(LC_ALL, name)) return;
  }
  // Puts back the "C" locale so later tests in the same process do not print numbers with a
  // decimal comma.
  ~ArgentineLocale() { std::setlocale(LC_ALL, "C"); }
  // Copying is deleted so that exactly one object resets the locale, once.
  ArgentineLocale(const ArgentineLocale&) = delete;
  ArgentineLocale& operator=(const ArgentineLocale&) = delete;
  // Checks the effect rather than setlocale's return value: the test is only meaningful if the C
  // library's decimal point really is a comma.
  bool active() const { return std::string(std::localeconv()->decimal_point) == ","; }
};

// The customer hears the price the label shows, to the centavo, whatever the
// locale: the same number, rounded as the picture rounds it.
TEST(Sonido, TheSpokenPriceIsTheShownOneUnderADecimalCommaLocale) {
  const ArgentineLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no es_AR.UTF-8 locale (localedef -i es_AR -f UTF-8 es_AR.UTF-8)";
  // The tax rows test rounding: 2.50 with 7 is 2.675, shown as 2.68; 43.10 with 16 is 49.996,
  // shown as 50.00 and said with no centavos.
  const struct {
    double price;
    // Fifteen characters, right-aligned, with a thousands comma, e.g. seven blanks then
    // "1,234.50".
    const char* shown;  // the price label
    const char* said;
  } cases[] = {
      {12.50, "          12.50", "doce pesos con cincuenta centavos"},
      {quorel::PriceWithTax(2.50, 7), "           2.68", "dos pesos con sesenta y ocho centavos"},  // 2.675
      {quorel::PriceWithTax(43.10, 16), "          50.00", "cincuenta pesos"},                     // 49.996
      {1.005, "           1.01", "un peso con un centavo"},
      {1234.5, "       1,234.50", "mil doscientos treinta y cuatro pesos con cincuenta centavos"},
      {0.07, "           0.07", "siete centavos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // A fresh display per case, filled with just the description and the price that both the label
    // and the speech read.
    quorel::ProductDisplay d;
    d.cDescripcion = "Leche";
    d.nPrecio = c.price;
    EXPECT_EQ(quorel::ShownNumbers(d).cPrecio, c.shown);
    EXPECT_EQ(quorel::SpokenArticle(d.cDescripcion, d.nPrecio), std::string("Leche. ") + c.said);
  }
}

// Sign changes a second: twice the frequency.
double frequency(const quorel::Samples& s, std::size_t from, std::size_t to) {
  int changes = 0;
  // Counts neighbouring samples whose signs differ; a zero sample counts as positive.
  for (std::size_t i = from + 1; i < to; ++i) changes += (s.data[i - 1] < 0) != (s.data[i] < 0);
  // A sine crosses zero twice a cycle, so e.g. 880 changes over 22050 samples at 22050 Hz is 880 /
  // 2 / 1.0 = 440 Hz.
  return changes / 2.0 / (static_cast<double>(to - from) / s.rate);
}

TEST(Sonido, TheTwoTonesDifferInLengthAndPitch) {
  // Both tones use the same rate so that the sample indexes below are times: 22050 * 18 / 100 is
  // sample 3969, or 0.18 s.
  const quorel::Samples found = quorel::ToneSamples(quorel::Tone::Found, 22050);
  const quorel::Samples missing = quorel::ToneSamples(quorel::Tone::NotFound, 22050);
  EXPECT_NEAR(found.seconds(), 0.15, 0.01);
  EXPECT_NEAR(missing.seconds(), 0.45, 0.01);
  EXPECT_NEAR(frequency(found, 0, found.data.size()), 1320, 40);
  // Only the first beep is measured; the loop after it checks that samples 4189 to 5732 (0.19 to
  // 0.26 s) are exactly zero.
  EXPECT_NEAR(frequency(missing, 0, 22050 * 18 / 100), 440, 20);
  // A silence between the two beeps of "not found".
  for (std::size_t i = 22050 * 19 / 100; i < 22050 * 26 / 100; ++i) ASSERT_EQ(missing.data[i], 0) << i;
}

TEST(Sonido, SpeechIsSynthesisedAndMeasured) {
  if (!QUOREL_HAVE_SPEECH) GTEST_SKIP() << "built without espeak-ng";
  const quorel::Samples shortText = quorel::SpeechSamples("Leche entera. veintiséis pesos");
  // An empty result means espeak-ng has no voice to use, so the test is skipped rather than
  // failed.
  if (shortText.data.empty()) GTEST_SKIP() << "espeak-ng has no Spanish voice here";
  const quorel::Samples longText = quorel::SpeechSamples(
      "Leche entera 1 L. veintiséis pesos con cincuenta centavos. "
      "Pantalla LED 55 pulgadas. catorce mil cuatrocientos noventa y ocho pesos con ochenta y cuatro centavos");
  EXPECT_GT(shortText.rate, 8000);
  EXPECT_GT(shortText.seconds(), 1.0);
  EXPECT_LT(shortText.seconds(), 6.0);
  // The bounds are loose: they check the length of the speech, not what it says.
  EXPECT_GT(longText.seconds(), shortText.seconds() * 2);
  EXPECT_LT(longText.seconds(), 20.0);

  testing_support::ScratchDir dir("wav");
  ASSERT_TRUE(quorel::WriteWav(dir.file("voz.wav"), shortText));
  const std::string wav = testing_support::readFile(dir.file("voz.wav"));
  // A 44-byte header, then two bytes for each sample.
  ASSERT_EQ(wav.size(), 44 + shortText.data.size() * 2);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // Reads a little-endian 32-bit header field, byte by byte, as unsigned values.
  const auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
  };
  // Offset 24 holds the sample rate; offset 40 holds the data's byte count, which, divided by 2
  // and by the rate, gives the length in seconds.
  EXPECT_EQ(u32(24), static_cast<std::uint32_t>(shortText.rate));
  // The length the file's header gives, in seconds.
  EXPECT_NEAR(u32(40) / 2.0 / u32(24), shortText.seconds(), 1e-9);

  // An unknown voice gives nothing rather than another language.
  EXPECT_TRUE(quorel::SpeechSamples("hola", "no-such-voice").data.empty());
}

TEST(Sonido, SettingsOffUnlessSet) {
  testing_support::ScratchDir dir("ini");
  const std::string ini = dir.file("Quorel.Ini");
  std::string why;
  // With no file, every sound stays off.
  quorel::SoundSettings s = quorel::ReadSoundSettings(ini, &why);
  EXPECT_FALSE(s.any());
  // "Si" turns tones on and "no" keeps voice off; with no Idioma line, the language is es-419 and
  // why stays empty.
  testing_support::writeFile(ini, "[Sonido]\r\nTonos=Si\r\nVoz=no\r\n");
  s = quorel::ReadSoundSettings(ini, &why);
  EXPECT_TRUE(s.lTonos);
  EXPECT_FALSE(s.lVoz);
  EXPECT_EQ(s.cIdioma, "es-419");
  EXPECT_TRUE(why.empty());
  // A Tonos value it does not know reads as off, the Voz value given here turns voice on, and an
  // Idioma value it refuses leaves es-419 and is reported in why.
  testing_support::writeFile(ini, "[Sonido]\r\nTonos=quiza\r\nVoz=S\xED\r\nIdioma=es;rm -rf\r\n");
  s = quorel::ReadSoundSettings(ini, &why);
  EXPECT_FALSE(s.lTonos);
  EXPECT_TRUE(s.lVoz);
  EXPECT_EQ(s.cIdioma, "es-419");
  EXPECT_FALSE(why.empty());
}

}  // namespace
