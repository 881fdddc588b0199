#include "FieldCodec.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Error.h"

namespace dbfw {

void fail(const std::string& description, const std::string& operation, int genCode) {
  kit::Error e(description, operation, genCode);
  e.SUBCODE = 9000;
  kit::raise(std::move(e));
}

namespace {

bool validName(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!alpha(name[0])) return false;
  for (char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

int fixedWidth(FieldType t) {
  switch (t) {
    case FieldType::Date: return 8;
    case FieldType::Logical: return 1;
    case FieldType::Memo: return 10;
    default: return 0;
  }
}

}  // namespace

std::vector<FieldLayout> layoutFields(const std::vector<FieldDef>& definitions) {
  if (definitions.empty()) fail("a table needs at least one field", "fields", kit::EG_ARG);
  if (definitions.size() > 255) fail("a table holds at most 255 fields", "fields", kit::EG_ARG);
  std::vector<FieldLayout> out;
  int offset = 1;
  for (const FieldDef& s : definitions) {
    if (!validName(s.name)) fail("invalid field name", s.name, kit::EG_ARG);
    FieldLayout f;
    f.name = kit::upper(s.name);
    f.type = s.type;
    f.length = s.length;
    f.decimals = s.decimals;
    if (findField(out, f.name) >= 0) fail("duplicate field name", f.name, kit::EG_ARG);
    switch (s.type) {
      case FieldType::Character:
        if (f.length < 1 || f.length > 254) fail("character width must be 1 to 254", f.name, kit::EG_ARG);
        if (f.decimals != 0) fail("a character field has no decimals", f.name, kit::EG_ARG);
        break;
      case FieldType::Numeric:
        if (f.length < 1 || f.length > 20) fail("numeric width must be 1 to 20", f.name, kit::EG_ARG);
        if (f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
          fail("numeric decimals must leave room for the point and a digit", f.name, kit::EG_ARG);
        break;
      case FieldType::Date:
      case FieldType::Logical:
      case FieldType::Memo:
        if (f.length == 0) f.length = fixedWidth(s.type);
        if (f.length != fixedWidth(s.type) || f.decimals != 0)
          fail("this field type has a fixed width", f.name, kit::EG_ARG);
        break;
      default:
        fail("field type not supported by the writer", f.name, kit::EG_ARG);
    }
    f.offset = offset;
    offset += f.length;
    out.push_back(f);
  }
  if (offset > 65535) fail("record longer than 65535 bytes", "fields", kit::EG_ARG);
  return out;
}

int recordLength(const std::vector<FieldLayout>& fields) {
  int n = 1;
  for (const auto& f : fields) n += f.length;
  return n;
}

int findField(const std::vector<FieldLayout>& fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (kit::equalsNoCase(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool hasMemo(const std::vector<FieldLayout>& fields) {
  for (const auto& f : fields)
    if (f.type == FieldType::Memo) return true;
  return false;
}

std::string formatNumber(double value, int width, int decimals, const std::string& field) {
  if (!std::isfinite(value)) fail("number is not finite", field, kit::EG_DATATYPE);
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
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    digits = buf;
  }
  if (digits.size() > static_cast<std::size_t>(width))
    fail("number does not fit in the field", field, kit::EG_DATATYPE);
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

namespace {

void put(char* out, int width, std::string_view text) {
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  std::memcpy(out, text.data(), n);
  std::memset(out + n, ' ', static_cast<std::size_t>(width) - n);
}

bool parseNumber(std::string_view text, double& out) {
  const std::string t = kit::trimmed(text);
  if (t.empty()) return false;
  char* end = nullptr;
  out = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size();
}

std::string numberText(const kit::Value& v) {
  // A whole number as its digits (codes given as JSON numbers), else its decimals.
  const double d = v.asNumber();
  if (d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", v.decimals() > 0 ? v.decimals() : 2, d);
  return buf;
}

kit::Date parseDateText(std::string_view text, const std::string& field) {
  const std::string t = kit::trimmed(text);
  std::string ymd;
  for (char c : t)
    if (c != '-' && c != '/') ymd += c;
  const kit::Date d = kit::Date::fromDtos(ymd);
  if (d.empty() || ymd.size() != 8) fail("invalid date (want YYYYMMDD or YYYY-MM-DD)", field, kit::EG_DATATYPE);
  return d;
}

}  // namespace

void encodeField(const FieldLayout& f, const kit::Value& v, MemoSink* memo, char* out) {
  const int w = f.length;
  if (v.isNil()) {
    std::memset(out, ' ', static_cast<std::size_t>(w));
    return;
  }
  switch (f.type) {
    case FieldType::Character:
      if (v.isText()) put(out, w, v.asText());
      else if (v.isNumber()) put(out, w, numberText(v));
      else if (v.isDate()) put(out, w, v.asDate().dtos());
      else if (v.isLogical()) put(out, w, v.asLogical() ? "T" : "F");
      else fail("value of this kind does not go in a character field", f.name, kit::EG_DATATYPE);
      return;
    case FieldType::Numeric: {
      double d = 0;
      if (v.isNumber()) {
        d = v.asNumber();
      } else if (v.isText()) {
        if (kit::trimmed(v.asText()).empty()) {
          std::memset(out, ' ', static_cast<std::size_t>(w));
          return;
        }
        if (!parseNumber(v.asText(), d)) fail("not a number", f.name, kit::EG_DATATYPE);
      } else {
        fail("value of this kind does not go in a numeric field", f.name, kit::EG_DATATYPE);
      }
      const std::string text = formatNumber(d, w, f.decimals, f.name);
      std::memcpy(out, text.data(), static_cast<std::size_t>(w));
      return;
    }
    case FieldType::Date: {
      kit::Date d;
      if (v.isDate()) d = v.asDate();
      else if (v.isTimestamp()) d = v.asTimestamp().date();
      else if (v.isText()) d = kit::trimmed(v.asText()).empty() ? kit::Date{} : parseDateText(v.asText(), f.name);
      else fail("value of this kind does not go in a date field", f.name, kit::EG_DATATYPE);
      put(out, w, d.dtos());
      return;
    }
    case FieldType::Logical: {
      char c = ' ';
      if (v.isLogical()) {
        c = v.asLogical() ? 'T' : 'F';
      } else if (v.isText()) {
        const std::string t = kit::upper(kit::trimmed(v.asText()));
        if (t == "T" || t == "Y" || t == ".T." || t == "TRUE") c = 'T';
        else if (t == "F" || t == "N" || t == ".F." || t == "FALSE") c = 'F';
        else if (!t.empty()) fail("not a logical value", f.name, kit::EG_DATATYPE);
      } else {
        fail("value of this kind does not go in a logical field", f.name, kit::EG_DATATYPE);
      }
      *out = c;
      return;
    }
    case FieldType::Memo: {
      if (w != 10) fail("only ten-character memo references are written", f.name, kit::EG_UNSUPPORTED);
      if (!v.isText()) fail("a memo takes text", f.name, kit::EG_DATATYPE);
      if (v.asText().empty()) {
        std::memset(out, ' ', static_cast<std::size_t>(w));
        return;
      }
      if (!memo) fail("the table has no memo file", f.name, kit::EG_WRITE);
      const std::uint32_t block = memo->store(v.asText());
      const std::string n = std::to_string(block);
      std::memset(out, ' ', static_cast<std::size_t>(w));
      std::memcpy(out + w - static_cast<int>(n.size()), n.data(), n.size());
      return;
    }
  }
  fail("field type not supported by the writer", f.name, kit::EG_UNSUPPORTED);
}

RecordEncoder::RecordEncoder(std::vector<FieldLayout> fields)
    : fields_(std::move(fields)), length_(recordLength(fields_)) {}

void RecordEncoder::encode(const std::vector<kit::Value>& values, bool deleted, MemoSink* memo,
                           std::string& record) const {
  if (values.size() > fields_.size())
    fail("more values than fields", std::to_string(values.size()), kit::EG_ARG);
  record.assign(static_cast<std::size_t>(length_), ' ');
  record[0] = deleted ? '*' : ' ';
  static const kit::Value nil;
  for (std::size_t i = 0; i < fields_.size(); ++i)
    encodeField(fields_[i], i < values.size() ? values[i] : nil, memo, record.data() + fields_[i].offset);
}

}  // namespace dbfw
