// Scale labels: the layout of section "Bascula" and the labels it reads.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Quorel/Source/ScaleLabel.h"
#include "tests/support/TestSupport.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using quorel::LabelOutcome;
using quorel::ScaleLayout;

// The common Mexican layout: prefix 2, code in 2-7, grams in 8-12.
const Entries kMexican = {{"Prefijos", "2"}, {"Codigo", "2-7"}, {"Contenido", "Peso"}, {"Valor", "8-12"},
                          {"Decimales", "3"}};

// Tests the scale-label settings and reading: ParseScaleLayout turns the key/value entries of
// section Bascula into a ScaleLayout, ReadScaleLabel uses that layout to take a code and a value
// out of a 13-digit label, and ScaleText formats the reading. The helper with copies a list of
// entries and replaces the value of the named key, or appends the key when it is absent, so each
// case changes one key of kMexican. Positions in Codigo, Valor and DigitoValor count the label's
// digits from 1.
Entries with(Entries e, const std::string& name, const std::string& value) {
  for (auto& [k, v] : e)
    if (k == name) {
      v = value;
      return e;
    }
  e.emplace_back(name, value);
  return e;
}

TEST(ScaleLabel, OffUntilTheCodeIsSetAndGarbageIsRefusedWithAReason) {
  std::string why;
  // No entries, or entries without Codigo, switch the feature off with no reason, unlike the
  // refused layouts below.
  EXPECT_FALSE(quorel::ParseScaleLayout({}, &why));
  EXPECT_TRUE(why.empty());
  EXPECT_FALSE(quorel::ParseScaleLayout({{"Prefijos", "20-29"}, {"Valor", "8-12"}}, &why));
  EXPECT_TRUE(why.empty());

  const auto mx = quorel::ParseScaleLayout(kMexican, &why);
  ASSERT_TRUE(mx) << why;
  // The single prefix 2 yields ten entries, and "02, 21-22" shows commas separating prefixes and a
  // range expanding to each of its members.
  EXPECT_EQ(mx->aPrefijos.size(), 10u);
  EXPECT_EQ(mx->nCodigoInicio, 2);
  EXPECT_EQ(mx->nCodigoFin, 7);
  EXPECT_EQ(mx->nContenido, ScaleLayout::Content::Weight);
  EXPECT_EQ(mx->nDecimales, 3);
  EXPECT_EQ(quorel::ParseScaleLayout(with(kMexican, "Prefijos", "02, 21-22"))->aPrefijos,
            (std::vector<std::string>{"02", "21", "22"}));

  const std::pair<const char*, const char*> bad[] = {
      {"Codigo", "2-13"},      {"Codigo", "7-2"},       {"Codigo", "dos"},        {"Valor", "6-10"},
      {"Valor", ""},           {"Prefijos", "30"},      {"Prefijos", "19-21"},    {"Prefijos", "2x"},
      {"Contenido", "Litros"}, {"Decimales", "6"},      {"Decimales", "-1"},      {"DigitoValor", "8"},
      {"DigitoValor", "13"},   {"QuitarCeros", "tal vez"},
  };
  // Each bad value, put into an otherwise valid layout, is refused, and the reason names the key
  // it came from.
  for (const auto& [name, value] : bad) {
    why.clear();
    EXPECT_FALSE(quorel::ParseScaleLayout(with(kMexican, name, value), &why)) << name << "=" << value;
    EXPECT_NE(why.find(name), std::string::npos) << why;
  }
}

TEST(ScaleLabel, ReadsTheLabelsOfTheLayout) {
  const ScaleLayout mx = *quorel::ParseScaleLayout(kMexican);
  // Price labels, 2 + 5-digit code + price check digit + 4-digit price in
  // cents + check digit, the code without its leading zeros.
  const ScaleLayout price = *quorel::ParseScaleLayout({{"Prefijos", "20-29"}, {"Codigo", "3-7"},
                                                       {"Contenido", "Importe"}, {"DigitoValor", "8"},
                                                       {"Valor", "9-12"}, {"QuitarCeros", "Si"}});
  // In 2000101012504, digits 2-7 give code 000101 and digits 8-12 give 01250, which with three
  // decimals is 1.250; its EAN-13 check digit is 4, so a 5 there or the swapped 40 is Invalid,
  // while a prefix other than 2, 12 digits or a letter give NotALabel.
  const struct {
    const ScaleLayout* layout;
    const char* code;
    LabelOutcome outcome;
    const char* codigo;
    double valor;
    const char* text;
  } cases[] = {
      {&mx, "2000101012504", LabelOutcome::Read, "000101", 1.250, "Peso: 1.250 KG"},
      {&mx, "2912345000103", LabelOutcome::Read, "912345", 0.010, "Peso: 0.010 KG"},
      {&mx, "2000101012505", LabelOutcome::Invalid, "", 0, ""},    // check digit
      {&mx, "2000101012540", LabelOutcome::Invalid, "", 0, ""},    // two digits swapped
      {&mx, "7501055300075", LabelOutcome::NotALabel, "", 0, ""},  // another prefix
      {&mx, "200010101250", LabelOutcome::NotALabel, "", 0, ""},   // 12 digits
      {&mx, "20001010125A4", LabelOutcome::NotALabel, "", 0, ""},
      // 20 + 04011 + price check digit 9 of 28.75 + 2875 + check digit.
      {&price, "2004011928757", LabelOutcome::Read, "4011", 28.75, "Importe: 28.75"},
      {&price, "2004011828750", LabelOutcome::Invalid, "", 0, ""},  // price check digit
  };
  // For 2004011928757, digits 3-7 give 04011, cut to 4011 by QuitarCeros, digit 8 is the 9 that
  // PriceCheckDigit gives for 2875, and 2875 is read as 28.75; in 2004011828750 the final 0 is
  // right for its first twelve digits, so only the price check digit makes it Invalid.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    quorel::ScaleReading r;
    ASSERT_EQ(quorel::ReadScaleLabel(*c.layout, c.code, r), c.outcome);
    // The reading is checked only on Read; other outcomes end the case here.
    if (c.outcome != LabelOutcome::Read) continue;
    EXPECT_EQ(r.cCodigo, c.codigo);
    EXPECT_DOUBLE_EQ(r.nValor, c.valor);
    // ScaleText drops the trailing spaces of the unit "KG  ", and the Importe text carries no
    // unit.
    EXPECT_EQ(quorel::ScaleText(r, "KG  "), c.text);
  }
}

TEST(ScaleLabel, TheLayoutIsReadFromTheSettingsFile) {
  testing_support::ScratchDir dir("ini");
  const std::string ini = dir.file("Quorel.Ini");
  EXPECT_FALSE(quorel::ReadScaleLayout(ini));  // no file: off
  // Only the Bascula section is read, the DIR section before it is skipped, and with no Decimales
  // given the layout gets 3.
  testing_support::writeFile(ini, "[DIR]\r\nDatos=x/\r\n[Bascula]\r\nPrefijos=2\r\nCodigo=2-7\r\nValor=8-12\r\n");
  const auto layout = quorel::ReadScaleLayout(ini);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->nValorInicio, 8);
  EXPECT_EQ(layout->nDecimales, 3);
}

}  // namespace
