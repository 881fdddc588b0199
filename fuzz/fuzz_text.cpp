// Fuzzes the utility library's text parsers: STRTOHASHARRAY, base64 and UTF-8
// decoding, QTOKEN, QSTRDELIMITED, picture formatting and QREGEX with the
// input's own pattern. The first byte picks the parser; the rest is its text
// (split at the first 0x01 where a second text is wanted).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/LogDebug.h"
#include "platform/core/Picture.h"
#include "qTools/Source/qMiscellaneous.h"
#include "qTools/Source/qSSL.h"
#include "qTools/Source/qToolsDate.h"
#include "qTools/Source/qToolsNumber.h"
#include "qTools/Source/qToolsString.h"

// The date module's one message, without the rest of its module.
void qtools::QSTOPMESSAGE(const std::string&, const std::string&) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qtools;
  static kit::DebugCapture quiet([](std::string_view) {});
  if (size == 0) return 0;
  const std::string all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = all.find('\x01');
  const std::string first = all.substr(0, cut);
  const std::string second = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  try {
    switch (data[0] % 9) {
      case 0: STRTOHASHARRAY(all); break;
      case 1: {
        const std::string decoded = HB_BASE64DECODE(all);
        if (!decoded.empty() && HB_BASE64DECODE(HB_BASE64ENCODE(decoded)) != decoded) __builtin_trap();
        break;
      }
      case 2: {
        QSTRISUTF8(all);
        const std::string single = QUTF8TOSTR(all);
        if (QUTF8TOSTR(QSTR2UTF8(single)) != single) __builtin_trap();
        JAVA2UTF8(all);
        break;
      }
      case 3:
        for (long piece = 0; piece < 5; ++piece) QTOKEN(first, second.empty() ? ";" : second, piece, true);
        QUPLOWERSTR(first, second);
        QSTRDELBLANKLINE(all);
        break;
      case 4:
        QSTRDELIMITED(first.substr(0, 3), second, first.size() > 3 ? first.substr(3, 3) : ")", data[0] & 0x10);
        QSTRDELDELIMITED("(", all, ")");
        QSTRTRANDELIMITED(first.substr(0, 2), second, "X", first.size() > 2 ? first.substr(2, 2) : ")*");
        break;
      case 5: {
        double value = 0;
        for (std::size_t i = 0; i < second.size() && i < 8; ++i) value = value * 256 + static_cast<unsigned char>(second[i]);
        if (data[0] & 0x10) value = -value / 1000;
        kit::TRANSFORM(kit::Value(value), first);
        kit::TRANSFORM(kit::Value(second), first);
        kit::TRANSFORM(kit::Value(kit::Date::fromYmd(2024, 3, 5)), first);
        QTRANSFORM(kit::Value(value), first);
        QDTOSTR(kit::Value(kit::Date::fromYmd(2024, 3, 5)), first, data[0] & 0x20);
        QDTOSTR(kit::Value(second.substr(0, 8)), first, false, data[0] & 0x20);
        QNTOSTR(value, "D");
        break;
      }
      case 6: QREGEX(first, second, data[0] & 0x10); break;
      case 7:
        XMLVALID(all);
        X509TOSTRDATETIME(all);
        QHEX2ASCII(all);
        break;
      default:
        QSTRTRAN(first, second.substr(0, 4), "ab");
        QDECODEESC2HTML(all);
        QVAL(all);
        break;
    }
  } catch (const kit::Error&) {
  }
  return 0;
}
