#include "platform/table/FieldCodec.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/core/NumberText.h"
#include "platform/table/ByteOrder.h"
#include "platform/table/MemoFile.h"
#include "platform/table/TableError.h"

namespace kit::table {

// ---------------------------------------------------------------- reading

namespace {

// Bit `bit` of the record's _NullFlags field (false without one).
bool flagBitSet(const DbfHeader& header, int bit, const char* record) {
  if (bit < 0 || header.nullFlagsField < 0) return false;
  const DbfField& flags = header.fields[static_cast<std::size_t>(header.nullFlagsField)];
  const auto byte = static_cast<unsigned char>(record[flags.offset + static_cast<unsigned>(bit) / 8]);
  return (byte >> (bit % 8)) & 1;
}

}  // namespace

bool fieldIsNull(const DbfHeader& header, const DbfField& field, const char* record) {
  return flagBitSet(header, field.nullBit, record);
}

namespace {

bool varLengthSet(const DbfHeader& header, const DbfField& field, const char* record) {
  return flagBitSet(header, field.varBit, record);
}

bool allBlank(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

}  // namespace

double parseStoredNumber(const char* text, std::size_t length) {
  std::size_t b = 0, e = length;
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  // What follows the number is ignored; "****" of an overflowed number, or
  // one beyond a double, reads 0.
  const double v = readNumber(std::string_view(text + b, e - b)).value;
  return std::isfinite(v) ? v : 0;
}

std::uint32_t memoBlock(const DbfField& field, const char* record) {
  const char* p = record + field.offset;
  if (field.length == 4) return le32(reinterpret_cast<const unsigned char*>(p));
  std::uint64_t n = 0;
  for (std::uint32_t i = 0; i < field.length; ++i) {
    const char c = p[i];
    if (c >= '0' && c <= '9') {
      n = n * 10 + static_cast<unsigned>(c - '0');
      if (n > 0xFFFFFFFFu) return 0;
    } else if (c != ' ' && c != '\0') {
      return 0;
    }
  }
  return static_cast<std::uint32_t>(n);
}

Value blankFieldValue(const DbfField& f) {
  switch (f.type) {
    case 'C': return Value(std::string(f.length, ' '));
    case 'N': case 'F': case 'B': return Value::number(0, f.type == 'B' && f.length == 10 ? 0 : f.decimals);
    case 'I': return Value::number(0, 0);
    case 'Y': return Value::number(0, 4);
    case 'D': return Value(Date{});
    case 'T': return Value(Timestamp{});
    case 'L': return Value(false);
    case 'M': case 'G': case 'P': case 'W': case 'V': case 'Q': return Value(std::string());
    default: return Value(std::string(f.length, ' '));
  }
}

Value fieldValue(const DbfHeader& header, const DbfField& f, const char* record, const MemoFile* memo) {
  if (fieldIsNull(header, f, record)) return Value();
  const char* p = record + f.offset;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (f.isMemo()) {
    const std::uint32_t block = memoBlock(f, record);
    if (block == 0) return Value(std::string());
    if (!memo) failOpen(f.name, "the table has no memo file");
    return Value(memo->read(block));
  }
  switch (f.type) {
    case 'C':
      return Value(std::string(p, f.length));
    case 'N':
    case 'F':
      return Value::number(parseStoredNumber(p, f.length), f.decimals);
    case 'D': {
      if (allBlank(p, 8)) return Value(Date{});
      return Value(Date::fromDtos(std::string_view(p, 8)));
    }
    case 'L':
      return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'I': {
      const auto v = static_cast<std::int32_t>(le32(u));
      return Value::number(static_cast<double>(v), 0);
    }
    case 'Y': {
      std::int64_t v = 0;
      for (int i = 7; i >= 0; --i) v = static_cast<std::int64_t>((static_cast<std::uint64_t>(v) << 8) | u[i]);
      return Value::number(static_cast<double>(v) / 10000.0, 4);
    }
    case 'B': {
      double d;
      std::memcpy(&d, p, 8);  // little-endian IEEE on every machine we build for
      return Value::number(d, f.decimals);
    }
    case 'T': {
      const auto julian = static_cast<std::int32_t>(le32(u));
      const auto millis = static_cast<std::int32_t>(le32(u + 4));
      if (julian == 0 && millis == 0) return Value(Timestamp{});
      return Value(Timestamp{julian, millis});
    }
    case 'V':
    case 'Q': {
      std::uint32_t len = f.length;
      if (varLengthSet(header, f, record)) {
        len = u[f.length - 1];
        if (len > f.length - 1) len = f.length - 1;
      }
      return Value(std::string(p, len));
    }
    default:
      return Value(std::string(p, f.length));
  }
}

// ---------------------------------------------------------------- writing

std::string formatNumber(double value, int width, int decimals, const std::string& field) {
  if (!std::isfinite(value)) failWrite("number is not finite", field, EG_DATATYPE);
  const double scale = std::pow(10.0, decimals);
  // A tiny nudge so that 2.675 (stored as 2.67499...) rounds up, as xBase does.
  const double scaled = std::abs(value) * scale * (1.0 + 4 * DBL_EPSILON);
  std::string digits;
  if (scaled < 9.0e15) {
    const auto units = static_cast<unsigned long long>(std::floor(scaled + 0.5));
    digits = std::to_string(units);
    if (decimals > 0) {
      if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
      digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    if (value < 0 && units != 0) digits.insert(0, 1, '-');
  } else {
    digits = fixedText(value, decimals);
  }
  if (digits.size() > static_cast<std::size_t>(width))
    failWrite("number does not fit in the field", field, EG_DATATYPE);
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

namespace {

void put(char* out, int width, std::string_view text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', static_cast<std::size_t>(width) - n);
}

bool parseNumber(std::string_view text, double& out) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  const std::optional<double> n = kit::parseNumber(t);
  if (n) out = *n;
  return n.has_value();
}

std::string numberText(const Value& v) {
  // A whole number as its digits (codes given as JSON numbers), else its decimals.
  const double d = v.asNumber();
  if (d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  return fixedText(d, v.decimals() > 0 ? v.decimals() : 2);
}

Date parseDateText(std::string_view text, const std::string& field) {
  const std::string t = trimmed(text);
  std::string ymd;
  for (char c : t)
    if (c != '-' && c != '/') ymd += c;
  const Date d = Date::fromDtos(ymd);
  if (d.empty() || ymd.size() != 8) failWrite("invalid date (want YYYYMMDD or YYYY-MM-DD)", field, EG_DATATYPE);
  return d;
}

}  // namespace

void encodeField(const DbfField& f, const Value& v, MemoSink* memo, char* out) {
  const int w = static_cast<int>(f.length);
  if (v.isNil()) {
    std::memset(out, ' ', static_cast<std::size_t>(w));
    return;
  }
  switch (f.type) {
    case 'C':
      if (v.isText()) put(out, w, v.asText());
      else if (v.isNumber()) put(out, w, numberText(v));
      else if (v.isDate()) put(out, w, v.asDate().dtos());
      else if (v.isLogical()) put(out, w, v.asLogical() ? "T" : "F");
      else failWrite("value of this kind does not go in a character field", f.name, EG_DATATYPE);
      return;
    case 'N': {
      double d = 0;
      if (v.isNumber()) {
        d = v.asNumber();
      } else if (v.isText()) {
        if (trimmed(v.asText()).empty()) {
          std::memset(out, ' ', static_cast<std::size_t>(w));
          return;
        }
        if (!parseNumber(v.asText(), d)) failWrite("not a number", f.name, EG_DATATYPE);
      } else {
        failWrite("value of this kind does not go in a numeric field", f.name, EG_DATATYPE);
      }
      const std::string text = formatNumber(d, w, f.decimals, f.name);
      std::memcpy(out, text.data(), static_cast<std::size_t>(w));
      return;
    }
    case 'D': {
      Date d;
      if (v.isDate()) d = v.asDate();
      else if (v.isTimestamp()) d = v.asTimestamp().date();
      else if (v.isText()) d = trimmed(v.asText()).empty() ? Date{} : parseDateText(v.asText(), f.name);
      else failWrite("value of this kind does not go in a date field", f.name, EG_DATATYPE);
      put(out, w, d.dtos());
      return;
    }
    case 'L': {
      char c = ' ';
      if (v.isLogical()) {
        c = v.asLogical() ? 'T' : 'F';
      } else if (v.isText()) {
        const std::string t = upper(trimmed(v.asText()));
        if (t == "T" || t == "Y" || t == ".T." || t == "TRUE") c = 'T';
        else if (t == "F" || t == "N" || t == ".F." || t == "FALSE") c = 'F';
        else if (!t.empty()) failWrite("not a logical value", f.name, EG_DATATYPE);
      } else {
        failWrite("value of this kind does not go in a logical field", f.name, EG_DATATYPE);
      }
      *out = c;
      return;
    }
    case 'M': {
      if (w != 10) failWrite("only ten-character memo references are written", f.name, EG_UNSUPPORTED);
      if (!v.isText()) failWrite("a memo takes text", f.name, EG_DATATYPE);
      if (v.asText().empty()) {
        std::memset(out, ' ', static_cast<std::size_t>(w));
        return;
      }
      if (!memo) failWrite("the table has no memo file", f.name, EG_WRITE);
      const std::uint32_t block = memo->store(v.asText());
      const std::string n = std::to_string(block);
      std::memset(out, ' ', static_cast<std::size_t>(w));
      std::memcpy(out + w - static_cast<int>(n.size()), n.data(), n.size());
      return;
    }
  }
  failWrite("field type not supported by the writer", f.name, EG_UNSUPPORTED);
}

std::uint32_t recordLengthOf(const std::vector<DbfField>& fields) {
  std::uint32_t n = 1;
  for (const auto& f : fields) n += f.length;
  return n;
}

RecordEncoder::RecordEncoder(std::vector<DbfField> fields)
    : fields_(std::move(fields)), length_(recordLengthOf(fields_)) {}

void RecordEncoder::encode(const std::vector<Value>& values, bool deleted, MemoSink* memo,
                           std::string& record) const {
  if (values.size() > fields_.size())
    failWrite("more values than fields", std::to_string(values.size()), EG_ARG);
  record.assign(static_cast<std::size_t>(length_), ' ');
  record[0] = deleted ? '*' : ' ';
  static const Value nil;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    encodeField(fields_[i], i < values.size() ? values[i] : nil, memo, record.data() + fields_[i].offset);
}

}  // namespace kit::table
