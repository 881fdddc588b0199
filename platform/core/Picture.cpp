#include "platform/core/Picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/NumberText.h"

namespace kit {

namespace {

// A number rounded to a count of decimals, in parts: the whole digits without
// leading zeros ("0" at least) and exactly `decimals` fraction digits. A
// value that is not finite is a whole part of "*".
struct Rounded {
  bool negative = false;  // never for a value that rounds to zero
  std::string whole;
  std::string fraction;
};

Rounded roundParts(double value, int decimals) {
  if (!std::isfinite(value)) return {false, "*", ""};
  // Significant digits as written: 15 is all a double carries reliably.
  char buf[64];
  const char* const written = writeScientific(buf, buf + sizeof buf, std::fabs(value), 14);
  // buf: d.dddddddddddddde[+-]xx
  const auto exponentDigits = static_cast<std::size_t>(written - buf) - 17;
  const int exponent = parseInteger<int>(std::string_view(buf + 17, exponentDigits)).value_or(0);
  // Digits with the point after position `pointAt`.
  int pointAt = exponent + 1;
  std::string digits;
  if (pointAt <= 0) {
    digits.assign(static_cast<std::size_t>(1 - pointAt), '0');
    pointAt = 1;
  }
  digits += buf[0];
  digits.append(buf + 2, 14);
  if (static_cast<int>(digits.size()) < pointAt + decimals + 1)
    digits.append(static_cast<std::size_t>(pointAt + decimals + 1) - digits.size(), '0');
  const std::size_t keep = static_cast<std::size_t>(pointAt + decimals);
  const bool roundUp = digits[keep] >= '5';
  digits.resize(keep);
  if (roundUp) {
    int i = static_cast<int>(keep) - 1;
    for (; i >= 0; --i) {
      if (digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
      } else {
        ++digits[static_cast<std::size_t>(i)];
        break;
      }
    }
    if (i < 0) {
      digits.insert(0, 1, '1');
      ++pointAt;
    }
  }
  Rounded r;
  const auto point = static_cast<std::size_t>(pointAt);
  const std::size_t firstNonZero = digits.find_first_not_of('0');
  r.whole = firstNonZero >= point ? "0" : digits.substr(firstNonZero, point - firstNonZero);
  r.fraction = digits.substr(point);
  r.negative = value < 0 && firstNonZero != std::string::npos;
  return r;
}

// A template with '*' or '$' positions is formatted as if they were '9';
// then the leading positions no digit reached show the character itself (a
// comma between them too).
std::string formatFilled(double value, std::string_view tmpl) {
  std::string nines(tmpl);
  for (char& c : nines)
    if (c == '*' || c == '$') c = '9';
  std::string out = formatPicture(value, nines);
  if (out.find_first_not_of("*.") == std::string::npos) return out;
  const std::size_t intEnd = std::min(tmpl.find('.'), tmpl.size());
  for (std::size_t i = 0; i < intEnd && (out[i] == ' ' || out[i] == ','); ++i) {
    if (tmpl[i] == '*' || tmpl[i] == '$')
      out[i] = tmpl[i];
    else if (tmpl[i] == ',' && i > 0 && (tmpl[i - 1] == '*' || tmpl[i - 1] == '$'))
      out[i] = tmpl[i - 1];
    else if (out[i] == ',')
      break;
  }
  return out;
}

bool isTemplateDigit(char c) { return c == '9' || c == '#' || c == '*' || c == '$'; }

int templateDecimals(std::string_view tmpl) {
  const std::size_t point = tmpl.find('.');
  int decimals = 0;
  if (point != std::string_view::npos)
    for (std::size_t i = point + 1; i < tmpl.size(); ++i)
      if (isTemplateDigit(tmpl[i])) ++decimals;
  return decimals;
}

struct Codes {
  bool left = false;      // @B
  bool credit = false;    // @C
  bool debit = false;     // @X
  bool parens = false;    // @(
  bool blankZero = false;  // @Z
  bool european = false;  // @E
  bool zeros = false;     // @L
  bool upper = false;     // @!
  bool insert = false;    // @R
};

// Splits "@codes template" into its codes and its template.
Codes splitPicture(std::string_view picture, std::string_view& tmpl) {
  Codes k;
  tmpl = picture;
  if (picture.empty() || picture[0] != '@') return k;
  const std::size_t blank = picture.find(' ');
  const std::string_view codes = picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
  tmpl = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
  for (const char c : codes) {
    switch (c) {
      case 'B': case 'b': k.left = true; break;
      case 'C': case 'c': k.credit = true; break;
      case 'X': case 'x': k.debit = true; break;
      case '(': k.parens = true; break;
      case 'Z': case 'z': k.blankZero = true; break;
      case 'E': case 'e': k.european = true; break;
      case 'L': case 'l': k.zeros = true; break;
      case '!': k.upper = true; break;
      case 'R': case 'r': k.insert = true; break;
      default: break;  // @S<n>, @D and unknown codes change nothing here
    }
  }
  return k;
}

// Upper case in Windows-1252: ASCII letters and the accented Latin-1 ones.
char upperChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  return ch;
}

std::string numberThrough(const Value& v, const Codes& k, std::string_view tmpl) {
  std::string own;
  if (tmpl.empty()) {
    own.assign(10, '9');
    if (v.decimals() > 0) own += "." + std::string(static_cast<std::size_t>(v.decimals()), '9');
    tmpl = own;
  }
  const double x = v.asNumber();
  const Rounded r = roundParts(x, templateDecimals(tmpl));
  const bool negative = r.negative;
  const bool zero = std::isfinite(x) && r.whole == "0" && r.fraction.find_first_not_of('0') == std::string::npos;
  const bool unsign = negative && (k.debit || k.parens || k.zeros);
  std::string out = tmpl.find_first_of("*$") == std::string_view::npos ? formatPicture(unsign ? -x : x, tmpl)
                                                                      : formatFilled(unsign ? -x : x, tmpl);
  const bool overflow = out.find_first_not_of("*.") == std::string::npos;
  if (k.blankZero && zero) return std::string(out.size(), ' ');
  if (!overflow && k.zeros) {
    const std::size_t intEnd = std::min(tmpl.find('.'), tmpl.size());
    bool firstFilled = false;
    for (std::size_t i = 0; i < intEnd; ++i) {
      if (out[i] != ' ') continue;
      if (isTemplateDigit(tmpl[i])) out[i] = '0';
      else if (tmpl[i] == ',') out[i] = ',';
      else continue;
      if (i == 0) firstFilled = true;
    }
    if (negative) {
      if (firstFilled) {
        out[0] = '-';
      } else {
        for (char& c : out)
          if (c != '.') c = '*';
        return out;
      }
    }
  }
  if (k.left) {
    const std::size_t lead = std::min(out.find_first_not_of(' '), out.size());
    out = out.substr(lead) + std::string(lead, ' ');
  }
  if (k.european)
    for (char& c : out) c = c == '.' ? ',' : (c == ',' ? '.' : c);
  if (overflow) return out;
  if (k.credit && !negative && !zero) out += " CR";
  if (k.debit && negative) out += " DB";
  if (k.parens && negative) out = "(" + out + ")";
  return out;
}

std::string textThrough(const std::string& s, const Codes& k, std::string_view tmpl) {
  std::string src = s;
  if (k.upper)
    for (char& c : src) c = upperChar(c);
  if (tmpl.empty()) return src;
  std::string out;
  out.reserve(tmpl.size());
  std::size_t j = 0;
  for (const char c : tmpl) {
    switch (c) {
      case 'A': case 'N': case 'X': case '9': case '#': case 'L': case 'Y':
        out += j < src.size() ? src[j] : ' ';
        ++j;
        break;
      case '!':
        out += j < src.size() ? upperChar(src[j]) : ' ';
        ++j;
        break;
      default:
        out += c;
        if (!k.insert) ++j;
    }
  }
  return out;
}

}  // namespace

std::string TRANSFORM(const Value& value, std::string_view picture) {
  std::string_view tmpl;
  const Codes k = splitPicture(picture, tmpl);
  switch (value.kind()) {
    case Kind::Number:
      if (!picture.empty() && picture.find_first_of("@*$") == std::string_view::npos)
        return formatPicture(value.asNumber(), picture);
      return numberThrough(value, k, tmpl);
    case Kind::Text: return textThrough(value.asText(), k, tmpl);
    case Kind::Date: {
      if (!k.european) return formatDate(value.asDate());
      const std::size_t years = std::count(dateFormat().begin(), dateFormat().end(), 'y') +
                                std::count(dateFormat().begin(), dateFormat().end(), 'Y');
      return formatDate(value.asDate(), "dd/mm/" + std::string(years >= 4 ? 4 : 2, 'y'));
    }
    case Kind::Timestamp: return TOSTRING(value);
    case Kind::Logical: {
      const bool yesNo = !tmpl.empty() && (tmpl[0] == 'Y' || tmpl[0] == 'y');
      if (yesNo) return value.asLogical() ? "Y" : "N";
      return value.asLogical() ? "T" : "F";
    }
    default: return "";
  }
}

std::string roundedDecimal(double value, int decimals) {
  const Rounded r = roundParts(value, decimals);
  std::string out = r.negative ? "-" : "";
  out += r.whole;
  if (decimals > 0 && std::isfinite(value)) out += "." + r.fraction;
  return out;
}

std::optional<long long> roundedUnits(double value, int decimals) {
  if (!std::isfinite(value)) return std::nullopt;
  const Rounded r = roundParts(value, decimals);
  if (r.whole.size() + r.fraction.size() > 18) return std::nullopt;
  long long units = 0;
  for (const char c : r.whole) units = units * 10 + (c - '0');
  for (const char c : r.fraction) units = units * 10 + (c - '0');
  return r.negative ? -units : units;
}

std::string formatPicture(double value, std::string_view picture) {
  auto isDigitSlot = [](char c) { return c == '9' || c == '#'; };
  const std::size_t point = picture.find('.');
  int decimals = 0;
  if (point != std::string_view::npos)
    for (std::size_t i = point + 1; i < picture.size(); ++i)
      if (isDigitSlot(picture[i])) ++decimals;

  const Rounded rounded = roundParts(value, decimals);
  const bool negative = rounded.negative;
  const std::string& whole = rounded.whole;
  const std::string& fraction = rounded.fraction;

  std::string out(picture);
  // Integer part, right to left.
  const std::size_t intEnd = point == std::string_view::npos ? picture.size() : point;
  std::size_t next = whole.size();  // digits of `whole` still to place
  bool minusPending = negative;
  for (std::size_t i = intEnd; i-- > 0;) {
    const char c = picture[i];
    if (isDigitSlot(c) || c == ',') {
      if (c == ',' && next > 0) {
        out[i] = ',';
      } else if (isDigitSlot(c) && next > 0) {
        out[i] = whole[--next];
      } else if (minusPending) {
        out[i] = '-';
        minusPending = false;
      } else {
        out[i] = ' ';
      }
    }
  }
  if (next > 0 || minusPending) {  // too wide for the template
    for (char& c : out)
      if (c != '.') c = '*';
    return out;
  }
  // Decimal part, left to right.
  std::size_t f = 0;
  for (std::size_t i = intEnd + 1; i < picture.size(); ++i)
    if (isDigitSlot(picture[i])) out[i] = f < fraction.size() ? fraction[f++] : '0';
  return out;
}

}  // namespace kit
