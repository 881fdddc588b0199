#include "Quorel/Source/ScaleLabel.h"

#include <algorithm>

#include "platform/core/Ini.h"
#include "platform/core/NumberText.h"
#include "platform/core/Value.h"
#include "Quorel/Source/BarCode.h"

namespace quorel {
namespace {

constexpr const char* kSection = "Bascula";
constexpr const char* kEntries[] = {"Prefijos", "Codigo", "Contenido", "Valor", "Decimales", "DigitoValor", "QuitarCeros"};
constexpr int kLabelWidth = 13;

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<int> integer(const std::string& s, int low, int high) {
  if (!barcode::AllDigits(s) || s.size() > 3) return std::nullopt;
  const std::optional<int> n = kit::parseInteger<int>(s);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// "a-b" (or "a" alone) as a range of positions within 1 to 12.
bool positions(const std::string& text, int& from, int& to) {
  const auto dash = text.find('-');
  const auto a = integer(trim(text.substr(0, dash)), 1, kLabelWidth - 1);
  const auto b = dash == std::string::npos ? a : integer(trim(text.substr(dash + 1)), 1, kLabelWidth - 1);
  if (!a || !b || *a > *b) return false;
  from = *a;
  to = *b;
  return true;
}

// The prefixes of restricted circulation that scales print: 02 and 20 to 29.
bool allowedPrefix(int n) { return n == 2 || (n >= 20 && n <= 29); }

bool prefixes(const std::string& text, std::vector<std::string>& out) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string item = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    if (item.empty()) continue;
    if (item == "2") {  // every 2x
      for (int n = 20; n <= 29; ++n) out.push_back(std::to_string(n));
      continue;
    }
    const auto dash = item.find('-');
    const std::string a = trim(item.substr(0, dash));
    const std::string b = dash == std::string::npos ? a : trim(item.substr(dash + 1));
    if (a.size() != 2 || b.size() != 2) return false;
    const auto from = integer(a, 0, 99), to = integer(b, 0, 99);
    if (!from || !to || *from > *to) return false;
    for (int n = *from; n <= *to; ++n) {
      if (!allowedPrefix(n)) return false;
      out.push_back(kit::formatDigits(n, 2));
    }
  }
  return !out.empty();
}

std::optional<bool> yesNo(const std::string& text) {
  const std::string t = lower(text);
  if (t.empty() || t == "no" || t == "n" || t == "0" || t == ".f." || t == "false") return false;
  if (t == "si" || t == "s\xED" || t == "s" || t == "1" || t == ".t." || t == "true") return true;
  return std::nullopt;
}

std::optional<ScaleLayout> refuse(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<ScaleLayout> ParseScaleLayout(const std::vector<std::pair<std::string, std::string>>& entries,
                                            std::string* error) {
  if (error) error->clear();
  const auto get = [&](const char* name) {
    for (const auto& [key, value] : entries)
      if (lower(key) == lower(name)) return trim(value);
    return std::string();
  };
  ScaleLayout l;
  const std::string codigo = get("Codigo");
  if (codigo.empty()) return std::nullopt;  // labels off
  if (!positions(codigo, l.nCodigoInicio, l.nCodigoFin)) return refuse(error, "Bascula: Codigo=" + codigo);
  const std::string prefijos = get("Prefijos");
  if (!prefixes(prefijos.empty() ? "2" : prefijos, l.aPrefijos)) return refuse(error, "Bascula: Prefijos=" + prefijos);

  const std::string contenido = lower(get("Contenido"));
  if (contenido.empty() || contenido == "peso") l.nContenido = ScaleLayout::Content::Weight;
  else if (contenido == "importe") l.nContenido = ScaleLayout::Content::Amount;
  else return refuse(error, "Bascula: Contenido=" + get("Contenido"));

  const std::string valor = get("Valor");
  if (!positions(valor, l.nValorInicio, l.nValorFin)) return refuse(error, "Bascula: Valor=" + valor);
  if (l.nValorInicio <= l.nCodigoFin && l.nCodigoInicio <= l.nValorFin)
    return refuse(error, "Bascula: Codigo and Valor overlap");

  const std::string decimales = get("Decimales");
  const int defaultDecimals = l.nContenido == ScaleLayout::Content::Weight ? 3 : 2;
  const auto dec = decimales.empty() ? std::optional<int>(defaultDecimals) : integer(decimales, 0, 5);
  if (!dec || *dec > l.nValorFin - l.nValorInicio + 1) return refuse(error, "Bascula: Decimales=" + decimales);
  l.nDecimales = *dec;

  const std::string digito = get("DigitoValor");
  const auto pos = digito.empty() ? std::optional<int>(0) : integer(digito, 0, kLabelWidth - 1);
  if (!pos) return refuse(error, "Bascula: DigitoValor=" + digito);
  l.nDigitoValor = *pos;
  if (l.nDigitoValor) {
    const int width = l.nValorFin - l.nValorInicio + 1;
    const bool inside = (l.nDigitoValor >= l.nCodigoInicio && l.nDigitoValor <= l.nCodigoFin) ||
                        (l.nDigitoValor >= l.nValorInicio && l.nDigitoValor <= l.nValorFin);
    if ((width != 4 && width != 5) || inside) return refuse(error, "Bascula: DigitoValor=" + digito);
  }

  const auto quitar = yesNo(get("QuitarCeros"));
  if (!quitar) return refuse(error, "Bascula: QuitarCeros=" + get("QuitarCeros"));
  l.lQuitarCeros = *quitar;
  return l;
}

std::optional<ScaleLayout> ReadScaleLayout(const std::string& iniFile, std::string* error) {
  const kit::TIni ini(iniFile);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const char* name : kEntries) entries.emplace_back(name, ini.GetEntry(kSection, name));
  return ParseScaleLayout(entries, error);
}

LabelOutcome ReadScaleLabel(const ScaleLayout& l, std::string_view code, ScaleReading& out) {
  if (code.size() != kLabelWidth || !barcode::AllDigits(code)) return LabelOutcome::NotALabel;
  const bool prefixed = std::any_of(l.aPrefijos.begin(), l.aPrefijos.end(),
                                    [&](const std::string& p) { return code.substr(0, 2) == p; });
  if (!prefixed) return LabelOutcome::NotALabel;
  if (!barcode::IsValidGtin(code)) return LabelOutcome::Invalid;
  const auto digits = [&](int from, int to) {
    return std::string(code.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1)));
  };
  const std::string valor = digits(l.nValorInicio, l.nValorFin);
  if (l.nDigitoValor && barcode::PriceCheckDigit(valor) != code[static_cast<std::size_t>(l.nDigitoValor - 1)])
    return LabelOutcome::Invalid;
  std::string codigo = digits(l.nCodigoInicio, l.nCodigoFin);
  if (l.lQuitarCeros) {
    const auto first = codigo.find_first_not_of('0');
    codigo = first == std::string::npos ? "0" : codigo.substr(first);
  }
  double scale = 1;
  for (int i = 0; i < l.nDecimales; ++i) scale *= 10;
  out.cCodigo = codigo;
  out.nValor = static_cast<double>(kit::parseInteger<long long>(valor).value_or(0)) / scale;
  out.nContenido = l.nContenido;
  out.nDecimales = l.nDecimales;
  return LabelOutcome::Read;
}

std::string ScaleText(const ScaleReading& r, std::string_view cUniMed) {
  const std::string number = kit::fixedText(r.nValor, r.nDecimales);
  if (r.nContenido == ScaleLayout::Content::Amount) return std::string("Importe: ") + number;
  std::string text = std::string("Peso: ") + number;
  const std::string unit = trim(cUniMed);
  if (!unit.empty()) text += " " + unit;
  return text;
}

}  // namespace quorel
