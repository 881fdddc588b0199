// Numbers read from text and written as text with the point as the decimal
// mark, whatever the C library's locale. The window kit sets the process
// locale from the environment, and under a Spanish or Brazilian one strtod
// stops at the point of "2.5" and printf writes "2,50"; every number the
// program reads or writes goes through here instead.
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kit {

// ---------------------------------------------------------------- reading
//
// A number is an optional sign ('+' or '-'), decimal digits with at most one
// point among them ("12", "-3.5", "+.5", "7.") and an optional exponent
// ("1e3", "2.5E-2"). Nothing else: no blanks, no thousands marks, no hex,
// no "inf" or "nan".

// A number read from the start of a text: its value and how many characters
// it took (0 and 0 when the text does not start with a number).
struct NumberRead {
  double value = 0;
  std::size_t taken = 0;
};

namespace detail {
// readNumber for what its quick pass leaves: an exponent, over 15 digits.
NumberRead readNumberInFull(std::string_view text);
}  // namespace detail

// The number at the start of `text`. A magnitude beyond a double's range
// reads as infinity (with its sign), one below it as zero.
inline NumberRead readNumber(std::string_view text) {
  // The usual "-123.45" in one pass, inline: a table's numbers are read this
  // way, one per field. Up to 15 digits make an exact integer, and one
  // division by an exact power of ten rounds as a full conversion would.
  static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* const first = p;
  const char* point = nullptr;
  unsigned long long digits = 0;  // wraps past 19 digits, which take the full path
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit < 10)
      digits = digits * 10 + digit;
    else if (*p == '.' && !point)
      point = p;
    else
      break;
  }
  const auto count = (p - first) - (point ? 1 : 0);
  if (count == 0) [[unlikely]]
    return {};  // "", "-", ".", "abc"
  if (count > 15 || (p != end && (*p == 'e' || *p == 'E'))) [[unlikely]]
    return detail::readNumberInFull(text);
  double v = static_cast<double>(static_cast<long long>(digits));  // signed: the quicker conversion
  if (point) v /= kPow10[p - point - 1];
  return {negative ? -v : v, static_cast<std::size_t>(p - begin)};
}

// The whole of `text` as a number; nothing when anything else is in it.
std::optional<double> parseNumber(std::string_view text);

// The whole of `text` as a whole number of type T: an optional sign and
// decimal digits ('-' only for a signed type). Nothing when anything else
// is in it or it is out of T's range.
template <class T>
std::optional<T> parseInteger(std::string_view text) {
  const char* first = text.data();
  const char* const last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;  // "+-5"
  }
  T value{};
  const auto r = std::from_chars(first, last, value);
  if (r.ec != std::errc() || r.ptr != last) return std::nullopt;
  return value;
}

// ---------------------------------------------------------------- writing
//
// What printf writes in the C locale, digit for digit: the value's exact
// binary expansion rounded to the places asked, a tie to the even digit.

// printf's "%.*f": `decimals` places (fewer than 0 count as 0).
std::string fixedText(double value, int decimals);

// The same written into [first, last): returns the end of what was written,
// or nullptr when it does not fit.
char* writeFixed(char* first, char* last, double value, int decimals);

// The fewest digits that read back as the same double, without an exponent
// ("0.1", "1000000000000000000000" for 1e21).
std::string shortestText(double value);

// printf's "%.*e": one digit, the point and `digits` more, then the exponent
// with its sign and at least two digits ("1.25e+02").
char* writeScientific(char* first, char* last, double value, int digits);

}  // namespace kit
