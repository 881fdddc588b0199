#include "platform/core/NumberText.h"

#include <cmath>

namespace kit {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number from_chars found out of range is too large rather than
// too small: the power of ten of its first significant digit, plus its
// exponent, is positive.
bool beyondLargest(const char* p, const char* end) {
  long place = 0;
  bool significant = false;
  for (; p != end && isDigit(*p); ++p) {
    significant = significant || *p != '0';
    if (significant) ++place;
  }
  if (p != end && *p == '.') {
    for (++p; p != end && isDigit(*p); ++p) {
      if (!significant && *p == '0') --place;
      significant = significant || *p != '0';
    }
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    long exponent = 0;
    for (; p != end && isDigit(*p); ++p)
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    place += negative ? -exponent : exponent;
  }
  return place > 0;
}

}  // namespace

namespace detail {

NumberRead readNumberInFull(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  // from_chars never reads the locale; it takes no '+', and the sign is
  // put back below.
  double v = 0;
  const auto r = std::from_chars(p, end, v);
  if (r.ec == std::errc::result_out_of_range)
    v = beyondLargest(p, r.ptr) ? HUGE_VAL : 0.0;
  else if (r.ec != std::errc())
    return {};
  return {negative ? -v : v, static_cast<std::size_t>(r.ptr - begin)};
}

}  // namespace detail

std::optional<double> parseNumber(std::string_view text) {
  const NumberRead n = readNumber(text);
  if (n.taken == 0 || n.taken != text.size()) return std::nullopt;
  return n.value;
}

char* writeFixed(char* first, char* last, double value, int decimals) {
  const auto r = std::to_chars(first, last, value, std::chars_format::fixed, decimals < 0 ? 0 : decimals);
  return r.ec == std::errc() ? r.ptr : nullptr;
}

std::string fixedText(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  // The largest double has 309 whole digits.
  std::string text(static_cast<std::size_t>(decimals) + 320, '\0');
  char* const end = writeFixed(text.data(), text.data() + text.size(), value, decimals);
  text.resize(end ? static_cast<std::size_t>(end - text.data()) : 0);
  return text;
}

std::string shortestText(double value) {
  char buf[400];  // the largest double has 309 whole digits
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

char* writeScientific(char* first, char* last, double value, int digits) {
  const auto r = std::to_chars(first, last, value, std::chars_format::scientific, digits < 0 ? 0 : digits);
  return r.ec == std::errc() ? r.ptr : nullptr;
}

}  // namespace kit
