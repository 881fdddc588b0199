#include "Quorel/Source/BarCode.h"

#include <algorithm>
#include <array>

namespace quorel::barcode {
namespace {

constexpr std::size_t kGtinWidth = 14;

void addOnce(std::vector<std::string>& list, std::string spelling) {
  if (std::find(list.begin(), list.end(), spelling) == list.end()) list.push_back(std::move(spelling));
}

// The code as a GTIN-14: leading zeros to 14 positions.
std::string gtin14(std::string_view code) { return std::string(kGtinWidth - code.size(), '0') + std::string(code); }

// The GTIN-14 written in `width` digits, when the digits it drops are zeros.
std::optional<std::string> narrowed(const std::string& g14, std::size_t width) {
  const std::size_t drop = kGtinWidth - width;
  if (g14.find_first_not_of('0') < drop) return std::nullopt;
  return g14.substr(drop);
}

}  // namespace

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

char CheckDigit(std::string_view data) {
  int sum = 0;
  int weight = 3;
  for (auto it = data.rbegin(); it != data.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool IsValidGtin(std::string_view code) {
  const std::size_t n = code.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  return AllDigits(code) && CheckDigit(code.substr(0, n - 1)) == code.back();
}

std::optional<std::string> ExpandUpcE(std::string_view e) {
  if (e.size() != 8 || !AllDigits(e) || (e[0] != '0' && e[0] != '1')) return std::nullopt;
  const std::string n(1, e[0]);
  const std::string d(e.substr(1, 6));
  std::string a;  // the eleven data digits of the UPC-A
  switch (d[5]) {
    case '0': case '1': case '2': a = n + d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3); break;
    case '3': a = n + d.substr(0, 3) + "00000" + d.substr(3, 2); break;
    case '4': a = n + d.substr(0, 4) + "00000" + d[4]; break;
    default: a = n + d.substr(0, 5) + "0000" + d[5]; break;
  }
  if (CheckDigit(a) != e[7]) return std::nullopt;
  return a + e[7];
}

std::vector<std::string> CompressUpcA(std::string_view a) {
  std::vector<std::string> out;
  if (a.size() != 12 || !IsValidGtin(a) || (a[0] != '0' && a[0] != '1')) return out;
  const std::string s(a);
  const auto sub = [&](std::size_t pos, std::size_t len) { return s.substr(pos, len); };
  // One candidate per expansion rule; those that expand back are spellings.
  const std::array<std::string, 4> candidates = {
      s[0] + sub(1, 2) + sub(8, 3) + s[3] + s[11],
      s[0] + sub(1, 3) + sub(9, 2) + '3' + s[11],
      s[0] + sub(1, 4) + s[10] + '4' + s[11],
      s[0] + sub(1, 5) + s[10] + s[11],
  };
  for (const std::string& c : candidates)
    if (const auto back = ExpandUpcE(c); back && *back == s) addOnce(out, c);
  return out;
}

std::vector<std::string> OtherSpellings(std::string_view code) {
  std::vector<std::string> gtins;  // as GTIN-14
  if (IsValidGtin(code)) gtins.push_back(gtin14(code));
  if (const auto upcA = ExpandUpcE(code)) addOnce(gtins, gtin14(*upcA));

  std::vector<std::string> out;
  for (const std::string& g : gtins) {
    for (const std::size_t width : {13u, 12u, 8u}) {
      if (auto s = narrowed(g, width)) addOnce(out, std::move(*s));
    }
    if (const auto upcA = narrowed(g, 12)) {
      for (std::string& e : CompressUpcA(*upcA)) addOnce(out, std::move(e));
    }
    addOnce(out, g);
  }
  std::erase(out, std::string(code));
  return out;
}

std::optional<char> PriceCheckDigit(std::string_view digits) {
  if (!AllDigits(digits) || (digits.size() != 4 && digits.size() != 5)) return std::nullopt;
  // The products of a digit by the weighting factors 2-, 3, 5+ and 5-.
  static constexpr int kTwoMinus[] = {0, 2, 4, 6, 8, 9, 1, 3, 5, 7};
  static constexpr int kThree[] = {0, 3, 6, 9, 2, 5, 8, 1, 4, 7};
  static constexpr int kFivePlus[] = {0, 5, 1, 6, 2, 7, 3, 8, 4, 9};
  static constexpr int kFiveMinus[] = {0, 5, 9, 4, 8, 3, 7, 2, 6, 1};
  const auto d = [&](std::size_t i) { return digits[i] - '0'; };
  if (digits.size() == 4) {
    const int sum = kTwoMinus[d(0)] + kTwoMinus[d(1)] + kThree[d(2)] + kFiveMinus[d(3)];
    return static_cast<char>('0' + sum * 3 % 10);
  }
  const int sum = kFivePlus[d(0)] + kTwoMinus[d(1)] + kFiveMinus[d(2)] + kFivePlus[d(3)] + kTwoMinus[d(4)];
  const int wanted = (10 - sum % 10) % 10;
  // The check digit is the digit whose 5- product is what the sum lacks.
  for (int c = 0; c < 10; ++c)
    if (kFiveMinus[c] == wanted) return static_cast<char>('0' + c);
  return std::nullopt;
}

}  // namespace quorel::barcode
