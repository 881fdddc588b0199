#include "tools/dbfwriter/DbfTypes.h"

#include "platform/core/Error.h"
#include "platform/table/TableError.h"

namespace dbfw {

void fail(const std::string& description, const std::string& operation, int genCode) {
  kit::table::failWrite(description, operation, genCode);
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
  std::uint32_t offset = 1;
  for (const FieldDef& s : definitions) {
    if (!validName(s.name)) fail("invalid field name", s.name, kit::EG_ARG);
    FieldLayout f;
    f.name = kit::upper(s.name);
    f.type = static_cast<char>(s.type);
    if (findField(out, f.name) >= 0) fail("duplicate field name", f.name, kit::EG_ARG);
    int length = s.length;
    switch (s.type) {
      case FieldType::Character:
        if (length < 1 || length > 254) fail("character width must be 1 to 254", f.name, kit::EG_ARG);
        if (s.decimals != 0) fail("a character field has no decimals", f.name, kit::EG_ARG);
        break;
      case FieldType::Numeric:
        if (length < 1 || length > 20) fail("numeric width must be 1 to 20", f.name, kit::EG_ARG);
        if (s.decimals < 0 || (s.decimals > 0 && s.decimals > length - 2))
          fail("numeric decimals must leave room for the point and a digit", f.name, kit::EG_ARG);
        break;
      case FieldType::Date:
      case FieldType::Logical:
      case FieldType::Memo:
        if (length == 0) length = fixedWidth(s.type);
        if (length != fixedWidth(s.type) || s.decimals != 0)
          fail("this field type has a fixed width", f.name, kit::EG_ARG);
        break;
      default:
        fail("field type not supported by the writer", f.name, kit::EG_ARG);
    }
    f.length = static_cast<std::uint32_t>(length);
    f.decimals = static_cast<std::uint8_t>(s.decimals);
    f.offset = offset;
    offset += f.length;
    out.push_back(f);
  }
  if (offset > 65535) fail("record longer than 65535 bytes", "fields", kit::EG_ARG);
  return out;
}

int findField(const std::vector<FieldLayout>& fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (kit::equalsNoCase(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool hasMemo(const std::vector<FieldLayout>& fields) {
  for (const auto& f : fields)
    if (f.type == 'M') return true;
  return false;
}

}  // namespace dbfw
