#include "tools/dbfwriter/CreateCommand.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/core/CodePage.h"
#include "tools/dbfwriter/DbfWriter.h"
#include "platform/core/Error.h"
#include "platform/core/NumberText.h"
#include "tools/dbfwriter/JsonValue.h"

namespace dbfw {

const char* dbftoolCreateUsage() {
  return "usage: dbftool create TABLE --field NAME:TYPE[:LEN[:DEC]]... [--tag NAME=EXPR[;descending][;unique]"
         "[;for=COND]]...\n"
         "                      [--rows FILE.jsonl|-] [--codepage MARK] [--blocksize N] [--date YYYYMMDD] "
         "[--replace]\n"
         "  TYPE: C (LEN 1-254), N (LEN 1-20, DEC), D, L, M\n"
         "  rows: one JSON object {\"FIELD\": value, \"_deleted\": true} or array of values per line, UTF-8\n";
}

namespace {

struct Usage {
  std::string message;
};

int parseInt(const std::string& text, const std::string& what) {
  const std::optional<int> v = kit::parseInteger<int>(text);
  if (!v || *v < 0 || *v > 100000) throw Usage{"bad " + what + ": " + text};
  return *v;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

FieldDef parseField(const std::string& text) {
  const std::vector<std::string> p = split(text, ':');
  if (p.size() < 2 || p.size() > 4 || p[1].size() != 1) throw Usage{"bad --field " + text};
  FieldDef f;
  f.name = p[0];
  const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(p[1][0])));
  if (t != 'C' && t != 'N' && t != 'D' && t != 'L' && t != 'M') throw Usage{"unknown field type in " + text};
  f.type = static_cast<FieldType>(t);
  if (p.size() > 2) f.length = parseInt(p[2], "field width");
  if (p.size() > 3) f.decimals = parseInt(p[3], "decimals");
  return f;
}

TagDef parseTag(const std::string& text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw Usage{"bad --tag " + text};
  TagDef t;
  t.name = text.substr(0, eq);
  const std::vector<std::string> p = split(text.substr(eq + 1), ';');
  if (p.empty() || p[0].empty()) throw Usage{"tag without expression: " + text};
  t.expression = p[0];
  for (std::size_t i = 1; i < p.size(); ++i) {
    const std::string opt = kit::trimmed(p[i]);
    const std::string low = kit::upper(opt);
    if (low == "DESCENDING" || low == "DESC") t.descending = true;
    else if (low == "UNIQUE") t.unique = true;
    else if (low.rfind("FOR=", 0) == 0) t.forExpression = opt.substr(4);
    else throw Usage{"unknown tag option " + opt};
  }
  return t;
}

unsigned char parseCodePage(const std::string& text) {
  const int v = parseInt(text, "code page");
  switch (v) {  // Windows code-page numbers for the usual marks
    case 437: return 0x01;
    case 850: return 0x02;
    case 1252: return 0x03;
    case 1250: return 0xC8;
    case 1251: return 0xC9;
    default: break;
  }
  if (v > 255) throw Usage{"unknown code page " + text};
  return static_cast<unsigned char>(v);
}

// Rows as values in field order, texts converted to the table's code page.
struct Row {
  std::vector<kit::Value> values;
  bool deleted = false;
};

kit::Value toCodePage(const kit::Value& v, const char* codePage) {
  if (v.isText()) return kit::Value(kit::fromUtf8(v.asText(), codePage));
  if (v.isArray() || v.isMap()) fail("a field value cannot be a list", "JSON", kit::EG_DATATYPE);
  return v;
}

Row parseRow(const std::string& line, const std::vector<FieldLayout>& fields, const char* codePage) {
  const kit::Value doc = parseJson(line);
  Row row;
  row.values.resize(fields.size());
  if (doc.isArray()) {
    const kit::Array& a = doc.asArray();
    if (a.size() > fields.size()) fail("more values than fields", "JSON", kit::EG_ARG);
    for (std::size_t i = 1; i <= a.size(); ++i) row.values[i - 1] = toCodePage(a[i], codePage);
    return row;
  }
  if (!doc.isMap()) fail("a row must be a JSON object or array", "JSON", kit::EG_ARG);
  for (const auto& [key, value] : doc.asMap().pairs()) {
    const std::string& name = key.asText();
    if (name == "_deleted") {
      if (!value.isLogical()) fail("_deleted must be true or false", "JSON", kit::EG_DATATYPE);
      row.deleted = value.asLogical();
      continue;
    }
    const int i = findField(fields, name);
    if (i < 0) fail("no such field", name, kit::EG_ARG);
    row.values[static_cast<std::size_t>(i)] = toCodePage(value, codePage);
  }
  return row;
}

// Accepts every memo without storing it: rows are checked before any file is touched.
class NoMemo final : public MemoSink {
 public:
  std::uint32_t store(std::string_view) override { return 1; }
};

std::vector<Row> readRows(const std::string& source, const TableDef& def) {
  std::vector<Row> rows;
  if (source.empty()) return rows;
  std::ifstream file;
  std::istream* in = &std::cin;
  if (source != "-") {
    file.open(source, std::ios::binary);
    if (!file) fail("cannot read the rows file", source, kit::EG_OPEN);
    in = &file;
  }
  const RecordEncoder encoder(layoutFields(def.fields));
  const char* codePage = kit::codePageForMark(def.codePage);
  NoMemo noMemo;
  std::string line, record;
  for (int number = 1; std::getline(*in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (kit::trimmed(line).empty()) continue;
    try {
      Row row = parseRow(line, encoder.fields(), codePage);
      encoder.encode(row.values, row.deleted, &noMemo, record);
      rows.push_back(std::move(row));
    } catch (kit::Error& e) {
      e.DESCRIPTION = kit::Value("line " + std::to_string(number) + ": " + kit::TOSTRING(e.DESCRIPTION));
      throw;
    }
  }
  if (in->bad()) fail("cannot read the rows file", source, kit::EG_READ);
  return rows;
}

}  // namespace

int dbftoolCreate(const std::vector<std::string>& args) {
  try {
    std::string table, rowsFile;
    TableDef def;
    bool replace = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto next = [&]() -> const std::string& {
        if (i + 1 >= args.size()) throw Usage{a + " needs a value"};
        return args[++i];
      };
      if (a == "--field") def.fields.push_back(parseField(next()));
      else if (a == "--tag") def.tags.push_back(parseTag(next()));
      else if (a == "--rows") rowsFile = next();
      else if (a == "--codepage") def.codePage = parseCodePage(next());
      else if (a == "--blocksize") def.memoBlockSize = parseInt(next(), "block size");
      else if (a == "--date") {
        def.lastUpdate = kit::Date::fromDtos(next());
        if (def.lastUpdate.empty()) throw Usage{"bad --date " + args[i]};
      } else if (a == "--replace") replace = true;
      else if (a == "--help" || a == "-h") {
        std::fputs(dbftoolCreateUsage(), stdout);
        return 0;
      } else if (!a.empty() && a[0] == '-' && a != "-") throw Usage{"unknown option " + a};
      else if (table.empty()) table = a;
      else throw Usage{"more than one table named"};
    }
    if (table.empty()) throw Usage{"no table named"};
    if (def.fields.empty()) throw Usage{"no --field given"};

    const std::vector<Row> rows = readRows(rowsFile, def);
    const std::string path = dbfPathFor(table);
    if (!replace && std::filesystem::exists(path)) fail("table exists (use --replace)", path, kit::EG_CREATE);
    TableWriter writer(table, def);
    for (const Row& r : rows) writer.append(r.values, r.deleted);
    writer.finish();
    return 0;
  } catch (const Usage& u) {
    std::fprintf(stderr, "dbftool create: %s (dbftool create --help shows the syntax)\n", u.message.c_str());
    return 2;
  } catch (const kit::Error& e) {
    std::fprintf(stderr, "dbftool create: %s (%s)\n", kit::TOSTRING(e.DESCRIPTION).c_str(),
                 kit::TOSTRING(e.OPERATION).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbftool create: %s\n", e.what());
    return 1;
  }
}

}  // namespace dbfw
