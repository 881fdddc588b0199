// qtools-eval: evaluates expressions over the library's registered routines
// and prints one JSON line per expression:
//   {"expr": ..., "value": ..., "type": ...}  or  {"expr": ..., "error": ...}
// Expressions come from the command line, or one a line from standard input
// when there are none. Texts in and out are UTF-8; inside they are the
// library's code page (Windows-1252).
#include <cmath>
#include <iostream>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/Error.h"
#include "platform/core/Eval.h"
#include "tools/common/JsonText.h"
#include "qTools/Source/qRoutines.h"
#include "qTools/Source/qSSL.h"
#include "qTools/Source/qToolsBase.h"
#include "qTools/Source/qToolsDate.h"

namespace {

constexpr int kMaxDepth = 64;

std::string text(const std::string& cp1252) { return toolsupport::jsonString(kit::toUtf8(cp1252)); }

std::string json(const kit::Value& v, int depth = 0) {
  if (depth > kMaxDepth) return "\"...\"";
  switch (v.kind()) {
    case kit::Kind::Empty: return "null";
    case kit::Kind::Logical: return v.asLogical() ? "true" : "false";
    case kit::Kind::Number: {
      const std::string s = kit::TOSTRING(v);
      return std::isfinite(v.asNumber()) ? s : text(s);
    }
    case kit::Kind::Date: return v.asDate().empty() ? "\"\"" : text(qtools::YMD(v.asDate()));
    case kit::Kind::Timestamp: {
      const kit::Timestamp t = v.asTimestamp();
      return text(qtools::YMD(t.date()) + kit::formatTime(t.millis, "Thh:mm:ss.fff"));
    }
    case kit::Kind::Text: return text(v.asText());
    case kit::Kind::Array: {
      std::string out = "[";
      for (std::size_t i = 1; i <= v.asArray().size(); ++i)
        out += (i > 1 ? ", " : "") + json(v.asArray()[i], depth + 1);
      return out + "]";
    }
    case kit::Kind::Map: {
      std::string out = "{";
      bool first = true;
      for (const auto& [key, value] : v.asMap().pairs()) {
        out += (first ? "" : ", ") + text(key.isDate() ? qtools::YMD(key.asDate()) : kit::TOSTRING(key)) + ": " +
               json(value, depth + 1);
        first = false;
      }
      return out + "}";
    }
    case kit::Kind::Closure: return text(v.asClosure().source);
    case kit::Kind::Object: {
      const std::string xml = qtools::xmlNodeText(*v.asObject());
      return text(xml.empty() ? v.asObject()->className() : xml);
    }
  }
  return "null";
}

void evaluateLine(const std::string& utf8) {
  const std::string expr = kit::fromUtf8(utf8);
  std::string line = "{\"expr\": " + toolsupport::jsonString(utf8);
  kit::Value result;
  std::string error;
  const bool ok = kit::guarded([&] { result = kit::evaluate(expr); },
                               [&](kit::Error& e) {
                                 error = kit::TOSTRING(e.DESCRIPTION);
                                 const std::string op = kit::TOSTRING(e.OPERATION);
                                 if (!op.empty() && op != "NIL") error += ": " + op;
                               });
  if (ok)
    line += ", \"value\": " + json(result) + ", \"type\": \"" + kit::Value::kindName(result.kind()) + "\"}";
  else
    line += ", \"error\": " + text(error) + "}";
  std::cout << line << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  qtools::registerLibraryRoutines();
  // No windows here: the month name's "wrong kind" message becomes an error.
  kit::registerRoutine("QSTRMONTH", [](const std::vector<kit::Value>& a) -> kit::Value {
    const kit::Value v = a.empty() ? kit::Value() : a[0];
    if (!v.isText() && !v.isNumber() && !v.isDate() && !v.isTimestamp())
      kit::raise("Tipo de Dato Inv\xe1lido", "QSTRMONTH", kit::EG_ARG);
    return qtools::QSTRMONTH(v);
  });
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) evaluateLine(argv[i]);
  } else {
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) evaluateLine(line);
    }
  }
  return 0;
}
