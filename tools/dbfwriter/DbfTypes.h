// What a table is made of: fields, index tags and the header's settings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DbfHeader.h"
#include "platform/table/FieldCodec.h"
#include "platform/core/Value.h"

namespace dbfw {

// The field types the writer fills. A table read from disk may carry others
// (kept as their letter); those can be copied but not encoded or indexed.
enum class FieldType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L', Memo = 'M' };

struct FieldDef {
  std::string name = {};  // 1 to 10 characters: a letter, then letters, digits or '_'
  FieldType type = FieldType::Character;
  int length = 0;    // 0: the fixed width of D (8), L (1) and M (10)
  int decimals = 0;  // N only
};

struct TagDef {
  std::string name = {};        // 1 to 10 characters; stored upper case
  std::string expression = {}; // FIELD, UPPER(expr), DTOS(datefield), expr+expr of character parts
  bool descending = false;
  bool unique = false;
  // Empty, or DELETED(), a logical field, or either negated with ! / .NOT. / NOT.
  std::string forExpression = {};
};

struct TableDef {
  std::vector<FieldDef> fields;
  std::vector<TagDef> tags;         // none: no compound index is written
  unsigned char codePage = 0x03;    // header mark; 0x03 is Windows-1252
  int memoBlockSize = 64;           // FPT block size in bytes (32 to 16384)
  kit::Date lastUpdate;             // the header's date; empty: today
};

// A field placed in the record (name in upper case, type letter, length,
// decimals, offset counting the deleted mark as byte 0): the codec's field.
using FieldLayout = kit::table::DbfField;
// Values to record bytes: the codec's (FieldCodec.h in the table engine).
using kit::table::encodeField;
using kit::table::formatNumber;
using kit::table::MemoSink;
using kit::table::RecordEncoder;

// Checks the field definitions and places the fields; raises kit::Error on a bad one.
std::vector<FieldLayout> layoutFields(const std::vector<FieldDef>& definitions);
// Index of the named field (case ignored), -1 when absent.
int findField(const std::vector<FieldLayout>& fields, std::string_view name);
bool hasMemo(const std::vector<FieldLayout>& fields);

// Raises a kit::Error for the writer (operation names the file or item).
[[noreturn]] void fail(const std::string& description, const std::string& operation, int genCode);

}  // namespace dbfw
