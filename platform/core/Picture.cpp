#include "Picture.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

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
  // to_chars writes what printf's "%.14e" writes, at a fraction of its cost
  // (two of these per lookup).
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14);
  *written.ptr = '\0';
  // buf: d.dddddddddddddde[+-]xx
  const int exponent = std::atoi(buf + 17);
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

}  // namespace

std::string roundedDecimal(double value, int decimals) {
  const Rounded r = roundParts(value, decimals);
  std::string out = r.negative ? "-" : "";
  out += r.whole;
  if (decimals > 0 && std::isfinite(value)) out += "." + r.fraction;
  return out;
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
