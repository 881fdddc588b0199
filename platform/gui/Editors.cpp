// What the value editors compute the same with every toolkit: number masks
// and the display format of dates.
#include "platform/gui/Editors.h"

#include <cctype>

#include "platform/core/NumberText.h"
#include "platform/core/Picture.h"

namespace kit {

// ---------------------------------------------------------------- NumberMask

NumberMask NumberMask::parse(std::string_view mask) {
  NumberMask m;
  std::string_view rest = mask;
  // The function part: "@" and letters up to a blank.
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '@') {
    std::size_t end = rest.find(' ');
    const std::string_view functions = rest.substr(0, end);
    for (char c : functions)
      if (c == 'E' || c == 'e') m.european = true;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  m.picture = std::string(rest);
  // In the template the point is the decimal mark and commas group, "@E"
  // only changes how they are written.
  const std::size_t point = m.picture.find('.');
  for (std::size_t i = 0; i < m.picture.size(); ++i) {
    const char c = m.picture[i];
    if (c == '9' || c == '#') {
      if (point == std::string::npos || i < point)
        ++m.wholeDigits;
      else
        ++m.decimals;
    } else if (c == ',' && (point == std::string::npos || i < point)) {
      m.grouped = true;
    }
  }
  if (m.wholeDigits == 0 && m.decimals == 0) {
    // A mask without digits: plain numbers of up to ten whole digits.
    m.wholeDigits = 10;
    m.picture = "9999999999";
  }
  return m;
}

std::string NumberMask::format(double value) const {
  std::string s = formatPicture(value, picture);
  const std::size_t first = s.find_first_not_of(' ');
  s = first == std::string::npos ? std::string() : s.substr(first);
  if (european)
    for (char& c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
  return s;
}

bool NumberMask::read(std::string_view text, double& value) const {
  std::string plain;
  int whole = 0, fraction = 0;
  bool seenPoint = false, seenDigit = false, negative = false;
  for (char c : text) {
    if (c == ' ') continue;
    if (c == groupMark() && grouped && !seenPoint) continue;
    if (c == '-' && !seenDigit && !negative && !seenPoint) {
      negative = true;
      continue;
    }
    if (c == decimalMark() && !seenPoint && decimals > 0) {
      seenPoint = true;
      plain += '.';
      continue;
    }
    if (c < '0' || c > '9') return false;
    seenDigit = true;
    (seenPoint ? fraction : whole) += 1;
    plain += c;
  }
  // Leading zeros take no place of the mask.
  std::size_t lead = 0;
  while (lead < plain.size() && plain[lead] == '0' && lead + 1 < plain.size() && plain[lead + 1] != '.')
    ++lead;
  whole -= static_cast<int>(lead);
  if (whole > wholeDigits || fraction > decimals) return false;
  value = plain.empty() || plain == "." ? 0.0 : parseNumber(plain).value_or(0);
  if (negative) value = -value;
  return true;
}

// ---------------------------------------------------------------- dates

std::string qtDateFormat(std::string_view xbase) {
  std::string out;
  for (std::size_t i = 0; i < xbase.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(xbase[i])));
    std::size_t run = 1;
    while (i + run < xbase.size() &&
           std::tolower(static_cast<unsigned char>(xbase[i + run])) == static_cast<unsigned char>(c))
      ++run;
    if (c == 'd') {
      out += "dd";
    } else if (c == 'm') {
      out += "MM";
    } else if (c == 'y') {
      out += run >= 4 ? "yyyy" : "yy";
    } else {
      out.append(run, xbase[i]);
    }
    i += run;
  }
  return out;
}

}  // namespace kit
