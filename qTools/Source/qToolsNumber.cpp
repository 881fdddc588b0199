#include "qTools/Source/qToolsNumber.h"

#include <cmath>

#include "platform/core/Error.h"
#include "platform/core/Eval.h"
#include "qTools/Source/qRoutineArgs.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Picture.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsString.h"

namespace qtools {
namespace {

kit::Value asNumberValue(const kit::Value& x) {
  if (x.isNumber()) return x;
  if (x.isText()) return kit::VAL(x.asText());
  kit::Error e("Argument error", "number expected", kit::EG_ARG);
  e.ARGS = kit::Array{x};
  kit::raise(std::move(e));
}

constexpr const char* kUnits[] = {"", "un ", "dos ", "tres ", "cuatro ", "cinco ", "seis ", "siete ", "ocho ", "nueve "};
constexpr const char* kHundreds[] = {"", "ciento ", "doscientos ", "trescientos ", "cuatrocientos ",
                                     "quinientos ", "seiscientos ", "setecientos ", "ochocientos ", "novecientos "};
constexpr const char* kTens[] = {"", "diez ", "veinte ", "treinta ", "cuarenta ", "cincuenta ",
                                 "sesenta ", "setenta ", "ochenta ", "noventa "};
constexpr const char* kTeens[] = {"", "once ", "doce ", "trece ", "catorce ", "quince "};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Tens and units, both digits.
std::string tensWords(int t, int u) {
  if (t == 1) {
    if (u == 0) return kTens[1];
    if (u <= 5) return kTeens[u];
    return std::string("dieci") + kUnits[u];
  }
  if (t == 2) return u == 0 ? std::string(kTens[2]) : std::string("veinti") + kUnits[u];
  if (u == 0) return kTens[t];
  return std::string(kTens[t]) + "y " + kUnits[u];
}

// One group of three characters (digits or leading blanks).
std::string groupWords(std::string_view g, int group) {
  if (g == "000" || g == "   ") return {};
  const int value = (isDigit(g[0]) ? g[0] - '0' : 0) * 100 + (isDigit(g[1]) ? g[1] - '0' : 0) * 10 +
                    (isDigit(g[2]) ? g[2] - '0' : 0);
  const char* groupWord = group == 0 ? (value == 1 ? "mill\xf3n " : "millones ") : group == 1 ? "mil " : "";
  std::string out;
  if (g[0] == '1')
    out += g[1] == '0' && g[2] == '0' ? "cien " : "ciento ";
  else if (isDigit(g[0]) && g[0] != '0')
    out += kHundreds[g[0] - '0'];
  if (!isDigit(g[1]) || g[1] == '0') {
    if (g[2] == '0') return out + groupWord;
    if (!isDigit(g[2])) return out;
    return out + kUnits[g[2] - '0'] + groupWord;
  }
  return out + tensWords(g[1] - '0', isDigit(g[2]) ? g[2] - '0' : 0) + groupWord;
}

}  // namespace

std::string QNUM2SRT(const kit::Value& nNumber, std::string_view cPicture) {
  return kit::trimmed(kit::TRANSFORM(nNumber, cPicture.empty() ? "999,999.99" : cPicture));
}

std::string QGETNUMPICTURE(const kit::Value& xValue) {
  const std::string s = xValue.isNumber() ? kit::TOSTRING(xValue) : xValue.textOr("");
  std::string out;
  for (char c : s) {
    if (isDigit(c)) out += '9';
    else if (c == '.') out += '.';
  }
  return out;
}

kit::Value QNUMDEC(const kit::Value& xNumber, long, long nDecimals) {
  const kit::Value n = asNumberValue(xNumber);
  std::string s = QSTR(n, {}, {}, true);
  const std::size_t point = s.find('.');
  if (point == std::string::npos || nDecimals < 0) return n;
  const std::size_t have = s.size() - point - 1;
  const std::size_t want = static_cast<std::size_t>(nDecimals);
  if (have <= want) return n;
  s.resize(s.size() - (have - want));
  if (!s.empty() && s.back() == '.') s.pop_back();
  const kit::Value v = kit::VAL(s);
  return kit::Value::number(v.asNumber(), static_cast<int>(want));
}

int QDEC(const kit::Value& xNumber) {
  const std::string s = QSTR(xNumber, {}, {}, true);
  const std::size_t point = s.rfind('.');
  return point == std::string::npos ? 0 : static_cast<int>(s.size() - point - 1);
}

bool QCHARISNUMBER(std::string_view cText) {
  return !cText.empty() && std::string_view("01234567890").find(cText) != std::string_view::npos;
}

bool ISINTEGER(std::string_view cText) { return QREGEX("[0-9][0-9][0-9]", cText); }
bool ISREALNUMBER(std::string_view cText) { return QREGEX("[0-9].?[0-9]*", cText); }
bool QISNUMBER(std::string_view cText) { return ISINTEGER(cText) || ISREALNUMBER(cText); }

double QHEX2DEC(std::string_view cText) {
  double total = 0, weight = 1;
  for (std::size_t i = cText.size(); i-- > 0;) {
    const char c = cText[i];
    int digit;
    if (isDigit(c)) digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else digit = -1;
    total += digit * weight;
    weight *= 16;
  }
  return total;
}

kit::Value QROUNDBANK(const kit::Value& nNumber, long nDecimals) {
  const double n = nNumber.asNumber();
  const int dec = static_cast<int>(std::clamp(nDecimals, 0L, 15L));
  const double e = std::pow(10.0, dec);
  const double r = kit::VAL(kit::roundedDecimal(n, dec)).asNumber();
  const double f = std::floor(n * e) / e;
  kit::LOGDEBUG("QROUNDBANK numero", nNumber, "entero", std::trunc(n));
  kit::LOGDEBUG("QROUNDBANK redondeado", r);
  kit::LOGDEBUG("QROUNDBANK redondeado - numero", r - n);
  kit::LOGDEBUG("QROUNDBANK truncado", f);
  kit::LOGDEBUG("QROUNDBANK numero - truncado", n - f);
  const double chosen = (n - f == r - n) ? r : f;
  return kit::Value::number(kit::VAL(kit::roundedDecimal(chosen, dec)).asNumber(), dec);
}

std::string QNTOSTR(double nAmount, std::string_view cCurrency) {
  const std::string text = QSTR(kit::Value::number(nAmount, 2), 12, 2);
  const bool fits = text.find('*') == std::string::npos;
  const std::string cents = fits ? text.substr(10, 2) : text;
  const bool dollars = cCurrency.size() == 1 && (cCurrency[0] == 'D' || cCurrency[0] == 'd');
  const std::string tail = dollars ? "Dolares de los Estados Unidos de Am\xe9rica " + cents + "/100 USD"
                                   : "pesos " + cents + "/100 m.n.";
  if (!fits || nAmount < 0 || text[8] == '-') return "( " + tail + " )";
  const std::string whole = text.substr(0, 9);
  // Zero by the whole part as written (rounded), so 0.999 is one peso.
  if (whole.find_first_not_of(" 0") == std::string::npos) return "( Cero " + tail + " )";
  std::string out = "( ";
  for (int g = 0; g < 3; ++g) out += groupWords(std::string_view(whole).substr(static_cast<std::size_t>(g) * 3, 3), g);
  return out + tail + " )";
}

std::string QHEX2ASCII(std::string_view cHex) {
  if (cHex.size() % 2 != 0) {
    kit::LOGDEBUG("Input string was not in a correct format.");
    return {};
  }
  std::string out;
  out.reserve(cHex.size() / 2);
  for (std::size_t i = 0; i < cHex.size(); i += 2)
    out += static_cast<char>(HEXTONUM(cHex.substr(i, 2)) & 0xFF);
  return out;
}

std::string QHEX2BASE64(std::string_view cHex) { return QSTR2BASE64(QHEX2ASCII(cHex)); }


void registerNumberRoutines() {
  using namespace args;
  using kit::registerRoutine;
  using kit::Value;
  registerRoutine("QNUM2SRT", [](const Args& a) -> Value {
    if (!at(a, 0).isNumber()) bad("QNUM2SRT", a);
    return QNUM2SRT(at(a, 0), text(a, 1, "QNUM2SRT", "999,999.99"));
  });
  registerRoutine("QGETNUMPICTURE", [](const Args& a) -> Value { return QGETNUMPICTURE(at(a, 0)); });
  registerRoutine("QNUMDEC", [](const Args& a) -> Value {
    return QNUMDEC(at(a, 0), number(a, 1, "QNUMDEC", 18), number(a, 2, "QNUMDEC", 2));
  });
  registerRoutine("QDEC", [](const Args& a) -> Value { return QDEC(at(a, 0)); });
  registerRoutine("QCHARISNUMBER", [](const Args& a) -> Value { return QCHARISNUMBER(text(a, 0, "QCHARISNUMBER")); });
  registerRoutine("ISINTEGER", [](const Args& a) -> Value { return ISINTEGER(text(a, 0, "ISINTEGER")); });
  registerRoutine("ISREALNUMBER", [](const Args& a) -> Value { return ISREALNUMBER(text(a, 0, "ISREALNUMBER")); });
  registerRoutine("QISNUMBER", [](const Args& a) -> Value { return QISNUMBER(text(a, 0, "QISNUMBER")); });
  registerRoutine("QHEX2DEC", [](const Args& a) -> Value { return QHEX2DEC(text(a, 0, "QHEX2DEC")); });
  registerRoutine("QROUNDBANK", [](const Args& a) -> Value {
    if (!at(a, 0).isNumber()) bad("QROUNDBANK", a);
    return QROUNDBANK(at(a, 0), number(a, 1, "QROUNDBANK", 0));
  });
  registerRoutine("QNTOSTR", [](const Args& a) -> Value {
    return QNTOSTR(real(a, 0, "QNTOSTR"), text(a, 1, "QNTOSTR", "P"));
  });
  registerRoutine("QHEX2ASCII", [](const Args& a) -> Value { return QHEX2ASCII(text(a, 0, "QHEX2ASCII")); });
  registerRoutine("QHEX2BASE64", [](const Args& a) -> Value { return QHEX2BASE64(text(a, 0, "QHEX2BASE64")); });
}

}  // namespace qtools
