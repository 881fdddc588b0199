// Scale labels (variable-measure EAN-13 codes printed by the shop's scales),
// without tables or windows.
//
// The shop's layout lives in Quorel.Ini, section "Bascula"; the kiosk reads
// no label until its entry "Codigo" is set:
//
//   [Bascula]
//   Prefijos=2        ; label prefixes: 02, 20 to 29, a range 20-29 or "2" for all 2x
//   Codigo=2-7        ; positions (1 to 12) of the article's code in the 13 digits
//   Contenido=Peso    ; Peso (weight) or Importe (amount to pay)
//   Valor=8-12        ; positions of the weight or amount
//   Decimales=3       ; its decimals (grams in kilograms: 3)
//   DigitoValor=0     ; position of the price/weight check digit, 0 for none
//   QuitarCeros=No    ; Si: the code without its leading zeros, as the
//                     ; inventory stores it (000123 is looked up as 123)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorel {

struct ScaleLayout {
  enum class Content { Weight, Amount };
  std::vector<std::string> aPrefijos;  // "02", "20" ... "29"
  int nCodigoInicio = 0;                // 1-based, inclusive
  int nCodigoFin = 0;
  Content nContenido = Content::Weight;
  int nValorInicio = 0;
  int nValorFin = 0;
  int nDecimales = 0;
  int nDigitoValor = 0;  // 0: the label carries no check digit of its value
  bool lQuitarCeros = false;
};

// What a scale label carries.
struct ScaleReading {
  std::string cCodigo;  // the article's code, as the inventory stores it
  double nValor = 0;    // the weight or the amount
  ScaleLayout::Content nContenido = ScaleLayout::Content::Weight;
  int nDecimales = 0;
};

// The layout of section "Bascula" of a settings file: nullopt when the
// section has no "Codigo" (labels off). A layout that cannot be used
// (positions outside the 13 digits or overlapping, an unknown prefix or
// content, a check digit for a value of other than 4 or 5 digits) is off as
// well, and `error` says why.
std::optional<ScaleLayout> ReadScaleLayout(const std::string& iniFile, std::string* error = nullptr);

// The same from the entries' texts (entry name -> value; "" when absent).
std::optional<ScaleLayout> ParseScaleLayout(const std::vector<std::pair<std::string, std::string>>& entries,
                                            std::string* error = nullptr);

enum class LabelOutcome {
  NotALabel,  // not 13 digits with one of the layout's prefixes
  Invalid,    // a label whose check digits fail
  Read,
};

// Reads a scanned code by the layout.
LabelOutcome ReadScaleLabel(const ScaleLayout& layout, std::string_view code, ScaleReading& out);

// The text the kiosk shows for a reading: "Peso: 1.250 KG" (with the
// article's unit) or "Importe: 112.38".
std::string ScaleText(const ScaleReading& r, std::string_view cUniMed);

}  // namespace quorel
