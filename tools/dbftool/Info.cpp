// dbftool info TABLE: the table's structure as one JSON object.
#include <cstdio>
#include <iostream>

#include "platform/core/CodePage.h"
#include "tools/dbftool/Commands.h"
#include "platform/table/DataSet.h"
#include "tools/dbftool/Json.h"
#include "tools/common/JsonText.h"
#include "platform/table/Table.h"

namespace dbftool {

using toolsupport::jsonString;

int info(const Args& args) {
  if (args.size() != 1) throw UsageError{};
  kit::TDbfDataSet ds;
  openTable(ds, args[0]);
  const kit::table::Table& t = *ds.engine();
  const auto& h = t.header();

  char version[8];
  std::snprintf(version, sizeof version, "0x%02X", h.version);
  std::string out = "{";
  out += "\"table\": " + jsonString(kit::toUtf8(t.path()));
  out += ", \"version\": " + jsonString(version);
  out += ", \"versionName\": " + jsonString(h.versionName());
  out += ", \"recordCount\": " + std::to_string(ds.RecCount());
  out += ", \"recordLength\": " + std::to_string(h.recordLength);
  out += ", \"codePageMark\": " + std::to_string(h.codePageMark);
  out += ", \"codePage\": " + jsonString(ds.CodePage());
  if (t.memo()) out += ", \"memoBlockSize\": " + std::to_string(t.memo()->blockSize());
  out += ", \"fields\": [";
  bool first = true;
  for (const auto& f : ds.Fields()) {
    if (!first) out += ", ";
    first = false;
    out += "{\"name\": " + jsonString(f.name) + ", \"type\": " + jsonString(std::string(1, f.type)) +
           ", \"length\": " + std::to_string(f.length) + ", \"decimals\": " + std::to_string(f.decimals);
    if (f.nullable) out += ", \"nullable\": true";
    out += "}";
  }
  out += "], \"tags\": [";
  first = true;
  for (const auto& tag : ds.Tags()) {
    if (!first) out += ", ";
    first = false;
    out += "{\"name\": " + jsonString(tag.name) + ", \"key\": " + jsonString(tag.keyExpression) +
           ", \"for\": " + jsonString(tag.forExpression) +
           ", \"unique\": " + (tag.unique ? "true" : "false") +
           ", \"descending\": " + (tag.descending ? "true" : "false") +
           ", \"keyType\": " + jsonString(std::string(1, tag.keyType)) +
           ", \"keyLength\": " + std::to_string(tag.keyLength) + "}";
  }
  out += "]}";
  std::cout << out << "\n";
  return 0;
}

}  // namespace dbftool
