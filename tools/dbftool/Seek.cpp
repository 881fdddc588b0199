// dbftool seek TABLE TAG KEY [--soft]: where a seek leaves the table, as one
// JSON object.
#include <iostream>

#include "platform/core/CodePage.h"
#include "platform/core/NumberText.h"
#include "tools/dbftool/Commands.h"
#include "platform/table/DataSet.h"
#include "tools/dbftool/Json.h"
#include "tools/common/JsonText.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"

namespace dbftool {

using toolsupport::jsonString;

namespace {

[[noreturn]] void badKey(const std::string& key, const char* wanted) {
  kit::table::fail(kit::EG_DATATYPE, "key \"" + key + "\" is not " + wanted);
}

// The KEY argument as the tag's kind of value.
kit::Value keyArgument(const std::string& text, kit::table::KeyKind kind, const char* codePage) {
  using kit::table::KeyKind;
  switch (kind) {
    case KeyKind::Character:
      return kit::Value(kit::fromUtf8(text, codePage));
    case KeyKind::Numeric: {
      const std::optional<double> v = kit::parseNumber(kit::trimmed(text));
      if (!v) badKey(text, "a number");
      return kit::Value(*v);
    }
    case KeyKind::Date: {
      const kit::Date d = kit::Date::fromDtos(text);
      if (d.empty() && !kit::trimmed(text).empty()) badKey(text, "a date (YYYYMMDD)");
      return kit::Value(d);
    }
    case KeyKind::DateTime: {
      const kit::Date d = kit::Date::fromDtos(text.substr(0, 8));
      if (d.empty() || (text.size() != 8 && text.size() != 14)) badKey(text, "a date and time (YYYYMMDDhhmmss)");
      int secs = 0;
      if (text.size() == 14) {
        for (std::size_t i = 8; i < 14; ++i)
          if (text[i] < '0' || text[i] > '9') badKey(text, "a date and time (YYYYMMDDhhmmss)");
        const auto part = [&](std::size_t at) { return kit::parseInteger<int>(text.substr(at, 2)).value_or(0); };
        secs = part(8) * 3600 + part(10) * 60 + part(12);
      }
      return kit::Value(kit::Timestamp{d.julian, secs * 1000});
    }
    case KeyKind::Logical: {
      const std::string u = kit::upper(kit::trimmed(text));
      if (u == "T" || u == ".T." || u == "TRUE" || u == "Y") return kit::Value(true);
      if (u == "F" || u == ".F." || u == "FALSE" || u == "N") return kit::Value(false);
      badKey(text, "a logical (T or F)");
    }
  }
  return kit::Value();
}

}  // namespace

int seek(const Args& args) {
  if (args.size() != 3 && args.size() != 4) throw UsageError{};
  bool soft = false;
  if (args.size() == 4) {
    if (args[3] != "--soft") throw UsageError{};
    soft = true;
  }
  kit::TDbfDataSet ds;
  openTable(ds, args[0]);
  ds.OrdSetFocus(args[1]);
  kit::table::Table& t = *ds.engine();
  // A blank name selects the natural order, where there is nothing to seek.
  if (t.order() < 0) kit::table::fail(kit::EG_NOORDER, t.path() + ": no tag \"" + args[1] + "\"");
  const auto kind = t.tag(t.order()).format().kind;
  const kit::Value key = keyArgument(args[2], kind, ds.CodePage());
  ds.GoTo(0);  // from the end, so that a failed seek leaves no record
  const bool found = ds.Seek(key, soft);

  std::string out = "{\"found\": ";
  out += found ? "true" : "false";
  if (ds.Eof()) {
    out += ", \"recno\": null, \"record\": null}";
  } else {
    out += ", \"recno\": " + std::to_string(ds.RecNo()) + ", \"record\": {";
    bool first = true;
    for (const auto& f : ds.Fields()) {
      if (!first) out += ", ";
      first = false;
      out += jsonString(f.name) + ": " + jsonFieldValue(ds.Get(f.name), f, ds.CodePage());
    }
    out += "}}";
  }
  std::cout << out << "\n";
  return 0;
}

}  // namespace dbftool
