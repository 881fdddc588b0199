// dbftool sql TABLE [--dialect sqlite|postgresql]: a script that loads the
// table into a database: CREATE TABLE, the live records as INSERTs in
// batches inside one transaction, and an index for each tag over a single
// field. Texts go from the table's code page to UTF-8.
//
// Names: the table is named after its file. PostgreSQL folds unquoted names
// to lower case, so there they are written in lower case (quoted), and a
// query that spells them Articulo or CODIGO finds them; SQLite compares
// names without regard to case and keeps them as they are.
//
// Character fields lose their trailing blanks (they are padding); a
// character tag's index is on RTRIM of its field, the form the kiosk's
// lookup compares codes in.
#include <cmath>
#include <iostream>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/Path.h"
#include "platform/core/Value.h"
#include "platform/table/DataSet.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "tools/dbftool/Commands.h"
#include "tools/dbftool/Json.h"

namespace dbftool {
namespace {

enum class Dialect { Sqlite, Postgresql };

constexpr std::size_t kBatch = 100;

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A quoted identifier: the name in UTF-8, embedded quotes doubled.
std::string identifier(const std::string& name, Dialect d, const char* codePage) {
  std::string n = kit::toUtf8(name, codePage);
  if (d == Dialect::Postgresql) n = lowerAscii(n);
  std::string out = "\"";
  for (char c : n) {
    if (c == '\0') continue;
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A text literal in UTF-8: quotes doubled; NUL bytes (which neither server
// keeps in a text) dropped. Backslashes stand for themselves in both
// dialects (PostgreSQL's standard_conforming_strings, on since 9.1).
std::string textLiteral(const std::string& utf8) {
  std::string out = "'";
  for (char c : utf8) {
    if (c == '\0') continue;
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string blobLiteral(const std::string& bytes, Dialect d) {
  static const char* hex = "0123456789ABCDEF";
  std::string h;
  h.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    h += hex[c >> 4];
    h += hex[c & 15];
  }
  return d == Dialect::Sqlite ? "X'" + h + "'" : "decode('" + h + "', 'hex')";
}

bool binaryField(char type) { return type == 'G' || type == 'P' || type == 'W' || type == 'Q'; }

std::string columnType(const kit::FieldInfo& f, Dialect d) {
  switch (f.type) {
    case 'C':
    case 'V': return "VARCHAR(" + std::to_string(std::max(f.length, 1)) + ")";
    case 'N':
    case 'F': return "NUMERIC(" + std::to_string(std::max(f.length, 1)) + ", " + std::to_string(f.decimals) + ")";
    case 'I': return "INTEGER";
    case 'Y': return "NUMERIC(19, 4)";
    case 'B': return "DOUBLE PRECISION";
    case 'D': return "DATE";
    case 'T': return "TIMESTAMP";
    case 'L': return "BOOLEAN";
    case 'M': return "TEXT";
    default: return d == Dialect::Sqlite ? "BLOB" : "BYTEA";
  }
}

std::string dateText(const kit::Date& date) {
  int y, m, dd;
  date.ymd(y, m, dd);
  return kit::formatDigits(y, 4) + "-" + kit::formatDigits(m, 2) + "-" + kit::formatDigits(dd, 2);
}

std::string literal(const kit::Value& v, const kit::FieldInfo& f, Dialect d, const char* codePage) {
  switch (v.kind()) {
    case kit::Kind::Empty: return "NULL";
    case kit::Kind::Logical: return v.asLogical() ? "TRUE" : "FALSE";
    case kit::Kind::Number: {
      const std::string n = jsonNumber(v.asNumber(), f.type == 'B' ? -1 : v.decimals());
      return n == "null" ? "NULL" : n;
    }
    case kit::Kind::Date:
      return v.asDate().empty() ? "NULL" : textLiteral(dateText(v.asDate()));
    case kit::Kind::Timestamp: {
      const kit::Timestamp t = v.asTimestamp();
      if (t.julian == 0 && t.millis == 0) return "NULL";
      return textLiteral(dateText(t.date()) + kit::formatTime(t.millis, " hh:mm:ss"));
    }
    case kit::Kind::Text: {
      if (binaryField(f.type) || (f.type == 'B')) return blobLiteral(v.asText(), d);
      std::string text = v.asText();
      if (f.type == 'C' || f.type == 'V') {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
      }
      return textLiteral(kit::toUtf8(text, codePage));
    }
    default: return "NULL";
  }
}

// The table's name: its file name without the extension.
std::string tableName(const std::string& path) { return std::string(kit::path::stem(path)); }

}  // namespace

int sql(const Args& args) {
  if (args.empty()) throw UsageError{};
  Dialect dialect = Dialect::Sqlite;
  std::string tableArg;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--dialect" && i + 1 < args.size()) {
      const std::string& d = args[++i];
      if (d == "sqlite")
        dialect = Dialect::Sqlite;
      else if (d == "postgresql")
        dialect = Dialect::Postgresql;
      else
        throw UsageError{};
    } else if (tableArg.empty() && args[i].rfind("--", 0) != 0) {
      tableArg = args[i];
    } else {
      throw UsageError{};
    }
  }
  if (tableArg.empty()) throw UsageError{};

  kit::TDbfDataSet ds;
  openTable(ds, tableArg);
  kit::table::Table& t = *ds.engine();
  const char* codePage = ds.CodePage();
  const std::vector<kit::FieldInfo> fields = ds.Fields();
  const std::string table = identifier(tableName(t.path()), dialect, codePage);

  std::string columns;
  std::string out = "-- " + kit::toUtf8(std::string(kit::path::fileName(t.path())), "CP1252") + " (code page " + codePage +
                    "), written by dbftool sql\nBEGIN;\nCREATE TABLE " + table + " (";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name = identifier(fields[i].name, dialect, codePage);
    out += (i ? ",\n  " : "\n  ") + name + " " + columnType(fields[i], dialect);
    columns += (i ? ", " : "") + name;
  }
  out += "\n);\n";
  std::cout << out;

  std::size_t inBatch = 0;
  const std::uint32_t count = ds.RecCount();
  for (std::uint32_t recno = 1; recno <= count; ++recno) {
    ds.GoTo(recno);
    if (ds.Eof()) break;
    if (ds.Deleted()) continue;
    std::string row = inBatch == 0 ? "INSERT INTO " + table + " (" + columns + ") VALUES\n  (" : ",\n  (";
    for (std::size_t i = 0; i < fields.size(); ++i)
      row += (i ? ", " : "") + literal(ds.FieldGet(static_cast<int>(i + 1)), fields[i], dialect, codePage);
    row += ")";
    if (++inBatch == kBatch) {
      row += ";\n";
      inBatch = 0;
    }
    std::cout << row;
  }
  if (inBatch) std::cout << ";\n";

  for (const kit::TagInfo& tag : ds.Tags()) {
    const std::string key = kit::trimmed(tag.keyExpression);
    const int pos = ds.FieldPos(key);
    if (pos == 0 || !tag.forExpression.empty()) {
      std::cout << "-- tag " << kit::toUtf8(tag.name, codePage) << " (" << kit::toUtf8(tag.keyExpression, codePage)
                << ") is not a single field: no index\n";
      continue;
    }
    const kit::FieldInfo& f = fields[static_cast<std::size_t>(pos - 1)];
    const std::string column = identifier(f.name, dialect, codePage);
    const std::string expr = (f.type == 'C' || f.type == 'V') ? "(RTRIM(" + column + "))" : "(" + column + ")";
    std::cout << "CREATE INDEX " << identifier(tableName(t.path()) + "_" + tag.name, dialect, codePage) << " ON "
              << table << " (" << expr << ");\n";
  }
  std::cout << "COMMIT;\n" << std::flush;
  return std::cout ? 0 : 1;
}

}  // namespace dbftool
