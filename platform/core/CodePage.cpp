// What both conversions share: the code-page marks and ASCII passing as it is.
#include "platform/core/CodePage.h"

namespace kit {

const char* codePageForMark(unsigned char mark) {
  switch (mark) {
    case 0x01: return "CP437";
    case 0x02: return "CP850";
    case 0x03: return "CP1252";
    case 0x64: return "CP852";
    case 0x65: return "CP866";
    case 0x66: return "CP865";
    case 0x67: return "CP861";
    case 0x6A: return "CP737";
    case 0x6B: return "CP857";
    case 0x78: return "CP950";
    case 0x79: return "CP949";
    case 0x7A: return "CP936";
    case 0x7B: return "CP932";
    case 0x7C: return "CP874";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCA: return "CP1254";
    case 0xCB: return "CP1253";
    default: return "CP1252";
  }
}

namespace {

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string toUtf8(std::string_view bytes, const char* codePage) {
  if (isAscii(bytes)) return std::string(bytes);
  return detail::convertToUtf8(bytes, codePage);
}

std::string fromUtf8(std::string_view utf8, const char* codePage) {
  if (isAscii(utf8)) return std::string(utf8);
  return detail::convertFromUtf8(utf8, codePage);
}

std::string recode(std::string_view bytes, const std::string& from, const char* to) {
  if (from.empty() || from == to) return std::string(bytes);
  return fromUtf8(toUtf8(bytes, from.c_str()), to);
}

}  // namespace kit
