// Field values to and from the bytes of a DBF record: the one codec the
// engine reads with and the table writer (tools/dbfwriter) writes with.
// The layout of each type is in FORMAT.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DbfHeader.h"
#include "platform/core/Value.h"

namespace kit::table {

class MemoFile;

// ---- reading

// Whether the record bytes carry the deleted mark.
inline bool recordDeleted(const char* record) { return record[0] == '*'; }

// Whether a Visual FoxPro null is stored for the field.
bool fieldIsNull(const DbfHeader& header, const DbfField& field, const char* record);
// The memo block number a memo field stores (0: none).
std::uint32_t memoBlock(const DbfField& field, const char* record);
// The value of the field in these record bytes (see TDbfDataSet::Get for the
// kinds). Memo fields read through `memo`; without one they raise EG_OPEN.
Value fieldValue(const DbfHeader& header, const DbfField& field, const char* record,
                 const MemoFile* memo);
// The value a field shows at the end of the table: blanks, zero, the empty
// date, false, "".
Value blankFieldValue(const DbfField& field);

// A stored numeric text ("  -12.50") as a number; 0 when blank or unreadable.
double parseStoredNumber(const char* text, std::size_t length);

// ---- writing (types C, N, D, L and ten-digit M)

// Where memo texts go; answers the block number that the record stores.
class MemoSink {
 public:
  virtual ~MemoSink() = default;
  virtual std::uint32_t store(std::string_view bytes) = 0;
};

// A number right-aligned in `width` characters with `decimals` decimals,
// rounded half away from zero; raises when it does not fit.
std::string formatNumber(double value, int width, int decimals, const std::string& field);

// Fills one field of a record from a value. Texts are bytes in the table's
// code page. NIL leaves the field blank. Raises kit::Error on a value of the
// wrong kind, a number that does not fit or an invalid date.
void encodeField(const DbfField& field, const Value& value, MemoSink* memo, char* out);

// 1 (the deleted mark) plus every field's length.
std::uint32_t recordLengthOf(const std::vector<DbfField>& fields);

class RecordEncoder {
 public:
  explicit RecordEncoder(std::vector<DbfField> fields);

  const std::vector<DbfField>& fields() const { return fields_; }
  std::uint32_t length() const { return length_; }
  // The record for values in field order; missing trailing values are blank.
  void encode(const std::vector<Value>& values, bool deleted, MemoSink* memo, std::string& record) const;

 private:
  std::vector<DbfField> fields_;
  std::uint32_t length_;
};

}  // namespace kit::table
