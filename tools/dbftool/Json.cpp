#include "tools/dbftool/Json.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/core/CodePage.h"
#include "platform/core/NumberText.h"
#include "tools/common/JsonText.h"
#include "platform/core/Os.h"
#include "platform/core/Path.h"
#include "platform/table/TableError.h"

namespace dbftool {

using toolsupport::jsonString;

std::string jsonNumber(double v, int decimals) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) v = 0;  // no "-0"
  return decimals < 0 ? kit::shortestText(v) : kit::fixedText(v, decimals);
}

namespace {

std::string timestampText(const kit::Timestamp& t) {
  if (t.julian == 0 && t.millis == 0) return "";
  int y, m, d;
  t.date().ymd(y, m, d);
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
  return date + kit::formatTime(t.millis, " hh:mm:ss");
}

bool binaryType(const kit::FieldInfo& f) {
  return f.type == 'G' || f.type == 'P' || f.type == 'W' || f.type == 'Q' || f.type == 'B' || f.type == '0';
}

// The kinds a record and a key show alike: null, logicals, dates
// "YYYYMMDD" and text in UTF-8 without trailing blanks.
std::string jsonPlainValue(const kit::Value& v, const char* codePage) {
  switch (v.kind()) {
    case kit::Kind::Logical: return v.asLogical() ? "true" : "false";
    case kit::Kind::Date: return jsonString(v.asDate().empty() ? "" : v.asDate().dtos());
    case kit::Kind::Text: return jsonString(kit::toUtf8(kit::rtrimmed(v.asText()), codePage));
    default: return "null";
  }
}

}  // namespace

std::string jsonFieldValue(const kit::Value& v, const kit::FieldInfo& f, const char* codePage) {
  switch (v.kind()) {
    case kit::Kind::Number: return jsonNumber(v.asNumber(), v.decimals());
    case kit::Kind::Timestamp: return jsonString(timestampText(v.asTimestamp()));
    case kit::Kind::Text:
      if (binaryType(f)) {
        // Appended piece by piece: "(" + text trips g++ 12's -Wrestrict at -O3.
        std::string size(1, '(');
        size += std::to_string(v.asText().size());
        size += " bytes)";
        return jsonString(size);
      }
      break;
    default: break;
  }
  return jsonPlainValue(v, codePage);
}

std::string jsonKeyValue(const kit::Value& v, const char* codePage) {
  switch (v.kind()) {
    case kit::Kind::Number: return jsonNumber(v.asNumber());
    case kit::Kind::Timestamp: {
      const kit::Timestamp t = v.asTimestamp();
      if (t.julian == 0 && t.millis == 0) return "\"\"";
      return jsonString(t.date().dtos() + kit::formatTime(t.millis, "hhmmss"));
    }
    default: return jsonPlainValue(v, codePage);
  }
}

void openTable(kit::TDbfDataSet& ds, const std::string& arg) {
  // The command line spells names as the file system does.
  const std::optional<std::string> name = kit::os::programName(std::string_view(arg));
  if (!name)
    kit::table::fail(kit::EG_OPEN, kit::os::describeName(std::string_view(arg)) +
                                       ": the name cannot be written in Windows-1252");
  ds.cName = kit::path::hasSeparator(*name) ? *name : "./" + *name;
  ds.lDisplayErrors = false;
  ds.Open();
}

}  // namespace dbftool
