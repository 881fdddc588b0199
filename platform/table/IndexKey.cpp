#include "platform/table/IndexKey.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/table/ByteOrder.h"
#include "platform/core/CodePage.h"
#include "platform/table/DbfFile.h"
#include "platform/core/ExprParser.h"
#include "platform/table/TableError.h"

namespace kit::table {

// ------------------------------------------------------------ expression type

namespace {

// The field a key expression names: tables of a database container index by
// long names the header cuts to 10 characters. -1 when none.
int keyField(const DbfHeader& h, std::string_view name) {
  const int i = h.fieldIndex(name);
  return i < 0 && name.size() > 10 ? h.fieldIndex(name.substr(0, 10)) : i;
}

// Key expressions as other programs wrote them: read without ever raising.
ExprParse parseKey(std::string_view expression) { return parseExpression(expression, ExprMode::IndexKey); }

char fieldTypeLetter(const DbfField& f) {
  switch (f.type) {
    case 'C': case 'V': case 'Q': case 'M': return 'C';
    case 'N': case 'F': case 'I': case 'Y': return 'N';
    case 'B': return f.length == 8 ? 'N' : 'C';
    case 'D': return 'D';
    case 'T': return 'T';
    case 'L': return 'L';
    default: return '?';
  }
}

char functionType(const std::string& name, const std::vector<char>& args) {
  static const char* textFns[] = {"UPPER", "LOWER", "STR", "DTOS", "DTOC", "SUBSTR", "SUBS",
                                  "LEFT", "RIGHT", "PADR", "PADL", "PADC", "ALLTRIM", "TRIM",
                                  "RTRIM", "LTRIM", "TRANSFORM", "CHR", "SPACE", "REPLICATE",
                                  "TTOC", "CDOW", "CMONTH", "STRTRAN", "STUFF", "BINTOC",
                                  "PROPER", "SYS", "STRZERO", "UPPE", "LOWE", "ALLT", "TRAN",
                                  "REPL", "SUBSTRING", "DESCEND"};
  static const char* numberFns[] = {"VAL", "YEAR", "MONTH", "DAY", "RECNO", "LEN", "INT", "ROUND",
                                    "ABS", "MOD", "ASC", "AT", "RAT", "CTOBIN", "DOW"};
  static const char* dateFns[] = {"CTOD", "DATE", "TTOD", "STOD"};
  static const char* timeFns[] = {"DTOT", "CTOT", "DATETIME"};
  static const char* logicalFns[] = {"DELETED", "EMPTY", "ISNULL", "ISBLANK", "BETWEEN", "INLIST"};
  if (name == "DESCEND") return args.empty() ? '?' : args[0];
  for (const char* f : textFns)
    if (name == f) return 'C';
  for (const char* f : numberFns)
    if (name == f) return 'N';
  for (const char* f : dateFns)
    if (name == f) return 'D';
  for (const char* f : timeFns)
    if (name == f) return 'T';
  for (const char* f : logicalFns)
    if (name == f) return 'L';
  if (name == "IIF" || name == "IF") return args.size() >= 2 ? args[1] : '?';
  if (name == "MAX" || name == "MIN" || name == "NVL" || name == "EVL")
    return args.empty() ? '?' : args[0];
  return '?';
}

char fieldType(const DbfHeader& h, const std::string& name) {
  const int i = keyField(h, name);
  return i < 0 ? '?' : fieldTypeLetter(h.fields[static_cast<std::size_t>(i)]);
}

// The type a node yields: that of its field or function, or of its left
// operand for + and - (a date less a date is a number).
char nodeType(const ExprNode& n, const DbfHeader& h) {
  switch (n.kind) {
    case ExprKind::Literal:
      return n.value.isNumber() ? 'N' : n.value.isText() ? 'C' : n.value.isLogical() ? 'L' : '?';
    case ExprKind::Date: return 'D';
    case ExprKind::Name:
    case ExprKind::AliasField: return fieldType(h, n.name);
    case ExprKind::Call:
    case ExprKind::Iif: {
      std::vector<char> args;
      for (const ExprNode& k : n.kids) args.push_back(nodeType(k, h));
      return functionType(n.name, args);
    }
    case ExprKind::Unary: return n.op == ExprOp::Not ? 'L' : 'N';
    case ExprKind::Binary:
      switch (n.op) {
        case ExprOp::Add: return nodeType(n.kids[0], h);
        case ExprOp::Sub: {
          const char left = nodeType(n.kids[0], h);
          return left == 'D' && nodeType(n.kids[1], h) == 'D' ? 'N' : left;
        }
        case ExprOp::Mul:
        case ExprOp::Div:
        case ExprOp::Mod:
        case ExprOp::Pow: return 'N';
        default: return 'L';  // .AND. .OR. and comparisons
      }
    default: return '?';
  }
}

}  // namespace

char expressionType(std::string_view expression, const DbfHeader& header) {
  const ExprParse p = parseKey(expression);
  return p.whole ? nodeType(p.root, header) : '?';
}

KeyFormat keyFormatFor(std::string_view expression, std::uint16_t keyLength, bool nullable,
                       const DbfHeader& header) {
  KeyFormat f;
  f.length = keyLength;
  f.nullable = nullable && keyLength > 1;
  const std::uint16_t n = f.valueLength();
  switch (expressionType(expression, header)) {
    case 'N':
      if (n == 8 || n == 4) {
        f.kind = KeyKind::Numeric;
        f.integer = n == 4;
      }
      break;
    case 'D':
      if (n == 8) f.kind = KeyKind::Date;
      break;
    case 'T':
      if (n == 8) f.kind = KeyKind::DateTime;
      break;
    case 'L':
      if (n == 1) f.kind = KeyKind::Logical;
      break;
    default:
      break;
  }
  return f;
}

// ------------------------------------------------------------ key check

namespace {

// The capital of a small letter of the Latin, Greek and Cyrillic alphabets
// the DOS and Windows code pages hold; anything else is its own capital.
char32_t capitalOf(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17E) {
    // Latin Extended-A: capital and small side by side; the small one is the
    // odd one, except in two runs where it is the even one.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;
    const bool smallEven = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return (c % 2 == 0) == smallEven ? c - 1 : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

// The code point of one character of UTF-8, or 0 when it is not one.
char32_t decodeUtf8(const std::string& s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0) return ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0) return ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
  return 0;
}

std::string encodeUtf8(char32_t c) {
  std::string out;
  appendUtf8(out, c);
  return out;
}

using Capitals = std::array<unsigned char, 256>;

// Each byte's capital in the code page: programs that upper-case keys by
// the table's code page store Ñ for ñ as 0xA5 for 0xA4 in CP850 and as
// 0xD1 for 0xF1 in Windows-1252. One table per code page, made once.
const unsigned char* capitalsFor(const char* codePage) {
  static std::mutex mutex;
  static std::map<std::string, Capitals> made;
  std::lock_guard lock(mutex);
  auto [it, fresh] = made.try_emplace(codePage);
  Capitals& caps = it->second;
  if (!fresh) return caps.data();
  for (unsigned b = 0; b < 256; ++b) {
    caps[b] = static_cast<unsigned char>(b < 0x80 ? capitalOf(b) : b);
    if (b < 0x80) continue;
    const char32_t c = decodeUtf8(toUtf8(std::string(1, static_cast<char>(b)), codePage));
    const char32_t cap = capitalOf(c);
    if (c == 0 || cap == c) continue;
    const std::string back = fromUtf8(encodeUtf8(cap), codePage);
    if (back.size() == 1 && back[0] != '?') caps[b] = static_cast<unsigned char>(back[0]);
  }
  return caps.data();
}

}  // namespace

namespace {

// The field a part of a checked key names: a field or alias->field as
// written, not in parentheses. -1 when none.
int partField(const ExprNode& n, const DbfHeader& h) {
  if (n.grouped || n.lenient || (n.kind != ExprKind::Name && n.kind != ExprKind::AliasField)) return -1;
  return keyField(h, n.name);
}

}  // namespace

// The parts of fields joined by '+'; false for any other expression.
bool KeyCheck::addParts(const ExprNode& n, const DbfHeader& header) {
  if (n.grouped || n.lenient) return false;
  if (n.kind == ExprKind::Binary && n.op == ExprOp::Add)
    return addParts(n.kids[0], header) && addParts(n.kids[1], header);
  Part part{0, Part::Plain};
  int f = -1;
  if (n.kind == ExprKind::Call) {
    const std::string& fn = n.name;
    if ((fn != "UPPER" && fn != "UPPE" && fn != "DTOS") || n.kids.size() != 1) return false;
    f = partField(n.kids[0], header);
    if (f < 0) return false;
    const char type = header.fields[static_cast<std::size_t>(f)].type;
    if (fn == "DTOS" ? type != 'D' : type != 'C') return false;
    if (fn != "DTOS") part.kind = Part::Upper;
  } else {
    f = partField(n, header);
    if (f < 0) return false;
  }
  part.field = static_cast<std::size_t>(f);
  parts_.push_back(part);
  return true;
}

KeyCheck::KeyCheck(std::string_view expression, const KeyFormat& format, const DbfHeader& header)
    : format_(format) {
  const ExprParse parsed = parseKey(expression);
  if (!parsed.whole || !addParts(parsed.root, header)) {
    parts_.clear();
    return;
  }
  const DbfField& first = header.fields[parts_[0].field];
  switch (format_.kind) {
    case KeyKind::Character:
      if (format_.nullable && parts_.size() != 1) return;
      for (const Part& p : parts_) {
        const char type = header.fields[p.field].type;
        if (type != 'C' && type != 'D') return;
        if (type == 'D' && p.kind == Part::Plain) return;  // only DTOS() makes text of a date
      }
      break;
    case KeyKind::Numeric:
      if (parts_.size() != 1 || parts_[0].kind != Part::Plain) return;
      if (format_.integer ? first.type != 'I' : (first.type != 'N' && first.type != 'F' && first.type != 'I'))
        return;
      break;
    case KeyKind::Date:
      if (parts_.size() != 1 || parts_[0].kind != Part::Plain || first.type != 'D') return;
      break;
    default:
      return;
  }
  if (std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.kind == Part::Upper; }))
    capitals_ = capitalsFor(codePageForMark(header.codePageMark));
  active_ = true;
}

bool KeyCheck::matches(const unsigned char* key, const char* record, const DbfHeader& header) const {
  if (!active_) return true;
  if (format_.nullable) {
    const bool null = fieldIsNull(header, header.fields[parts_[0].field], record);
    if (null != (key[0] == 0)) return false;
    if (null) return true;
    ++key;
  }
  const std::size_t n = format_.valueLength();
  switch (format_.kind) {
    case KeyKind::Character: {
      std::size_t at = 0;
      for (const Part& p : parts_) {
        const DbfField& f = header.fields[p.field];
        const auto* src = reinterpret_cast<const unsigned char*>(record + f.offset);
        for (std::size_t k = 0; k < f.length && at < n; ++k, ++at) {
          const bool same =
              p.kind == Part::Upper ? capitals_[key[at]] == capitals_[src[k]] : key[at] == src[k];
          if (!same) return false;
        }
      }
      for (; at < n; ++at)
        if (key[at] != ' ') return false;
      return true;
    }
    case KeyKind::Numeric: {
      const Value stored = fieldValue(header, header.fields[parts_[0].field], record, nullptr);
      const double want = stored.asNumber();
      const double got = keyValue(format_, key - (format_.nullable ? 1 : 0)).asNumber();
      return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
    }
    case KeyKind::Date: {
      const Value stored = fieldValue(header, header.fields[parts_[0].field], record, nullptr);
      const Value got = keyValue(format_, key - (format_.nullable ? 1 : 0));
      return got.asDate() == stored.asDate();
    }
    default:
      return true;
  }
}

// ------------------------------------------------------------ encoding

void encodeSortableDouble(double value, unsigned char out[8]) {
  if (value == 0) value = 0;  // -0 sorts with +0
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
  for (int i = 7; i >= 0; --i) {
    out[i] = static_cast<unsigned char>(bits & 0xFF);
    bits >>= 8;
  }
}

double decodeSortableDouble(const unsigned char in[8]) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | in[i];
  bits = (bits >> 63) ? (bits & ~(1ull << 63)) : ~bits;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

namespace {

[[noreturn]] void wrongKind(const KeyFormat& f, const Value& v) {
  fail(EG_DATATYPE, std::string("a ") + Value::kindName(v.kind()) + " cannot be sought on a " +
                        (f.kind == KeyKind::Character ? "character"
                         : f.kind == KeyKind::Numeric ? "numeric"
                         : f.kind == KeyKind::Date    ? "date"
                         : f.kind == KeyKind::DateTime ? "datetime"
                                                       : "logical") +
                        " key");
}

void appendDouble(std::string& out, double v) {
  unsigned char b[8];
  encodeSortableDouble(v, b);
  out.append(reinterpret_cast<const char*>(b), 8);
}

}  // namespace

SearchKey makeSearchKey(const KeyFormat& f, const Value& v) {
  SearchKey k;
  if (f.nullable) k.bytes.push_back(static_cast<char>(0x80));
  switch (f.kind) {
    case KeyKind::Character: {
      if (!v.isText()) wrongKind(f, v);
      const std::string& s = v.asText();
      k.bytes.append(s, 0, std::min<std::size_t>(s.size(), f.valueLength()));
      break;
    }
    case KeyKind::Numeric: {
      if (!v.isNumber()) wrongKind(f, v);
      const double d = v.asNumber();
      if (!f.integer) {
        appendDouble(k.bytes, d);
        break;
      }
      // The nearest key below the value, and on which side the value lies.
      double c = std::floor(d);
      if (c != d) k.neverEqual = k.above = true;
      if (std::isnan(d) || c > INT32_MAX) {
        c = INT32_MAX;
        k.neverEqual = k.above = true;
      } else if (c < INT32_MIN) {
        c = INT32_MIN;
        k.neverEqual = true;
        k.above = false;
      }
      const std::uint32_t u = static_cast<std::uint32_t>(static_cast<std::int32_t>(c)) ^ 0x80000000u;
      for (int s = 24; s >= 0; s -= 8) k.bytes.push_back(static_cast<char>((u >> s) & 0xFF));
      break;
    }
    case KeyKind::Date: {
      if (v.isDate())
        appendDouble(k.bytes, v.asDate().julian);
      else if (v.isTimestamp())
        appendDouble(k.bytes, v.asTimestamp().julian);
      else
        wrongKind(f, v);
      break;
    }
    case KeyKind::DateTime: {
      if (v.isTimestamp())
        appendDouble(k.bytes, v.asTimestamp().julian + v.asTimestamp().millis / 86400000.0);
      else if (v.isDate())
        appendDouble(k.bytes, v.asDate().julian);
      else
        wrongKind(f, v);
      break;
    }
    case KeyKind::Logical: {
      if (!v.isLogical()) wrongKind(f, v);
      k.bytes.push_back(v.asLogical() ? 'T' : 'F');
      break;
    }
  }
  return k;
}

Value keyValue(const KeyFormat& f, const unsigned char* key) {
  if (f.nullable) {
    if (key[0] == 0) return Value();
    ++key;
  }
  const std::uint16_t n = f.valueLength();
  switch (f.kind) {
    case KeyKind::Character:
      return Value(std::string(reinterpret_cast<const char*>(key), n));
    case KeyKind::Numeric: {
      if (f.integer) {
        const std::uint32_t u = be32(key);
        return Value::number(static_cast<double>(static_cast<std::int32_t>(u ^ 0x80000000u)), 0);
      }
      const double d = decodeSortableDouble(key);
      return Value(d);
    }
    case KeyKind::Date: {
      const double d = decodeSortableDouble(key);
      if (!(d >= 0 && d < 1e8)) return Value(Date{});
      return Value(Date{static_cast<std::int32_t>(d)});
    }
    case KeyKind::DateTime: {
      const double d = decodeSortableDouble(key);
      if (!(d >= 0 && d < 1e8)) return Value(Timestamp{});
      const double day = std::floor(d);
      auto millis = static_cast<std::int32_t>(std::llround((d - day) * 86400000.0));
      auto julian = static_cast<std::int32_t>(day);
      if (millis >= 86400000) {
        millis -= 86400000;
        ++julian;
      }
      return Value(Timestamp{julian, millis});
    }
    case KeyKind::Logical:
      return Value(key[0] == 'T' || key[0] == 't' || key[0] == 'Y' || key[0] == 'y');
  }
  return Value();
}

}  // namespace kit::table
