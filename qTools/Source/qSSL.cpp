#include "qTools/Source/qSSL.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <cstdio>

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/core/Eval.h"
#include "qTools/Source/qRoutineArgs.h"
#include "platform/core/LogDebug.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsString.h"

namespace qtools {
namespace {

unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// An XML element node of its own small document.
class XmlNode : public kit::Object {
 public:
  XmlNode() = default;
  std::string className() const override { return "TXMLNODE"; }
  QDomDocument doc;
  QDomElement element;
};

std::string nowText() {
  const kit::Timestamp t = kit::Timestamp::now();
  return t.date().dtos() + kit::formatTime(t.millis, " - hh:mm:ss");
}

}  // namespace

int QSTRISUTF8(std::string_view cText, int nPending) {
  int pending = nPending < 0 ? 0 : nPending;
  bool high = false;
  for (std::size_t i = 0; i < cText.size(); ++i) {
    const unsigned char c = byteAt(cText, i);
    if (c >= 0x80) high = true;
    if (pending > 0) {
      if (!isContinuation(c)) return 3;
      --pending;
    } else if (c < 0x80) {
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      pending = 1;
    } else if ((c & 0xF0) == 0xE0) {
      pending = 2;
    } else if ((c & 0xF8) == 0xF0) {
      pending = 3;
    } else {
      return 3;
    }
  }
  return high ? 1 : 2;
}

std::string QASC2UTF8(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  if (c < 0x80) return std::string(1, ch);
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

std::string QSTR2UTF8(std::string_view cText) {
  std::string out;
  out.reserve(cText.size() * 2);
  for (char c : cText) out += QASC2UTF8(c);
  return out;
}

char QUTF8TOASC(std::string_view cText, std::size_t& nPos) {
  if (cText.empty()) return ' ';
  const unsigned char lead = byteAt(cText, 0);
  if (lead < 0x80) return static_cast<char>(lead);
  std::size_t extra = 0;
  std::uint32_t code = 0;
  if (lead >= 194 && lead <= 223) extra = 1, code = lead & 0x1Fu;
  else if (lead >= 224 && lead <= 239) extra = 2, code = lead & 0x0Fu;
  else if (lead >= 240 && lead <= 244) extra = 3, code = lead & 0x07u;
  else return ' ';
  if (cText.size() <= extra) return ' ';
  for (std::size_t k = 1; k <= extra; ++k) {
    if (!isContinuation(byteAt(cText, k))) return ' ';
    code = (code << 6) | (byteAt(cText, k) & 0x3Fu);
  }
  nPos += extra;
  return static_cast<char>(code & 0xFF);
}

std::string QUTF8TOSTR(std::string_view cText) {
  std::string out;
  out.reserve(cText.size());
  for (std::size_t i = 0; i < cText.size(); ++i) out += QUTF8TOASC(cText.substr(i, 4), i);
  return out;
}

std::string HB_UTF8TOSTR(std::string_view cText) { return QUTF8TOSTR(cText); }

std::string JAVA2UTF8(std::string_view cText) {
  std::string s(cText);
  for (std::size_t at; (at = s.find("\\x")) != std::string::npos;) {
    if (at + 4 > s.size()) break;  // no pair after it: nothing to read
    const std::string escape = s.substr(at, 4);
    const auto byte = static_cast<char>(HEXTONUM(escape.substr(2)) & 0xFF);
    kit::LOGDEBUG("JAVA2UTF8", escape.substr(2));
    replaceAll(s, escape, std::string(1, byte));
  }
  return s;
}

bool QSTRISSCAPED(std::string_view cText) { return cText.find("\xC3\x91") != std::string_view::npos; }

std::string QSCAPEDTOSTRING(std::string_view cText) { return std::string(cText); }

std::string XMLVALID(std::string_view cXml) {
  std::string s = kit::trimmed(cXml);
  replaceAll(s, "  ", " ");
  replaceAll(s, "\\n", "");
  replaceAll(s, "\\r", "");
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return QSTRDELBLANKLINE(out, "\r\n");
}

std::shared_ptr<kit::Object> NEWNODE(std::string_view cName, const kit::Value& cText,
                                     const kit::Value& hAttributes) {
  auto node = std::make_shared<XmlNode>();
  node->element = node->doc.createElement(QString::fromStdString(kit::toUtf8(cName)));
  node->doc.appendChild(node->element);
  if (hAttributes.isMap()) {
    for (const auto& [key, value] : hAttributes.asMap().pairs())
      node->element.setAttribute(QString::fromStdString(kit::toUtf8(kit::TOSTRING(key))),
                                 QString::fromStdString(kit::toUtf8(kit::TOSTRING(value))));
  }
  if (!cText.isNil()) {
    std::string content;
    kit::guarded([&] { content = kit::trimmed(cText.asText()); });
    node->element.appendChild(node->doc.createTextNode(QString::fromStdString(kit::toUtf8(content))));
  }
  return node;
}

std::string xmlNodeText(const kit::Object& node) {
  const auto* xml = dynamic_cast<const XmlNode*>(&node);
  if (!xml) return {};
  QString out;
  QTextStream stream(&out);
  xml->element.save(stream, -1);
  return kit::fromUtf8(out.toStdString());
}

std::string X509TOSTRDATETIME(std::string_view cDate) {
  static constexpr std::string_view kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string s = kit::trimmed(cDate);
  if (s.size() < 18) return nowText();
  std::string abbreviation = s.substr(0, 3);
  for (char& c : abbreviation) c = upperChar(c);
  int month = 0;
  for (int m = 0; m < 12; ++m)
    if (abbreviation == kMonths[m]) month = m + 1;
  auto number = [&](std::size_t from, std::size_t len) {
    return static_cast<int>(kit::VAL(from < s.size() ? s.substr(from, len) : std::string()).asNumber());
  };
  const int day = number(4, 2), hour = number(7, 2), minute = number(10, 2), second = number(13, 2),
            year = number(16, 4);
  if (month == 0 || day == 0 || year == 0) return nowText();
  char date[40];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year % 10000, month, day % 100);
  return date + kit::formatTime(((hour * 60 + minute) * 60 + second) * std::int64_t{1000}, " - hh:mm:ss");
}


void registerSslRoutines() {
  using namespace args;
  using kit::registerRoutine;
  using kit::Value;
  registerRoutine("QSTRISUTF8", [](const Args& a) -> Value {
    return QSTRISUTF8(text(a, 0, "QSTRISUTF8"), static_cast<int>(number(a, 1, "QSTRISUTF8", 0)));
  });
  registerRoutine("QASC2UTF8", [](const Args& a) -> Value {
    const std::string t = text(a, 0, "QASC2UTF8");
    return t.empty() ? std::string() : QASC2UTF8(t[0]);
  });
  registerRoutine("QSTR2UTF8", [](const Args& a) -> Value { return QSTR2UTF8(text(a, 0, "QSTR2UTF8")); });
  registerRoutine("QUTF8TOASC", [](const Args& a) -> Value {
    std::size_t pos = 0;
    return std::string(1, QUTF8TOASC(text(a, 0, "QUTF8TOASC"), pos));
  });
  registerRoutine("QUTF8TOSTR", [](const Args& a) -> Value { return QUTF8TOSTR(text(a, 0, "QUTF8TOSTR")); });
  registerRoutine("HB_UTF8TOSTR", [](const Args& a) -> Value { return HB_UTF8TOSTR(text(a, 0, "HB_UTF8TOSTR")); });
  registerRoutine("JAVA2UTF8", [](const Args& a) -> Value { return JAVA2UTF8(text(a, 0, "JAVA2UTF8")); });
  registerRoutine("QSTRISSCAPED", [](const Args& a) -> Value { return QSTRISSCAPED(text(a, 0, "QSTRISSCAPED")); });
  registerRoutine("QSCAPEDTOSTRING", [](const Args& a) -> Value { return QSCAPEDTOSTRING(text(a, 0, "QSCAPEDTOSTRING")); });
  registerRoutine("XMLVALID", [](const Args& a) -> Value { return XMLVALID(text(a, 0, "XMLVALID")); });
  registerRoutine("NEWNODE", [](const Args& a) -> Value { return NEWNODE(text(a, 0, "NEWNODE"), at(a, 1), at(a, 2)); });
  registerRoutine("X509TOSTRDATETIME", [](const Args& a) -> Value { return X509TOSTRDATETIME(text(a, 0, "X509TOSTRDATETIME")); });
}

}  // namespace qtools
