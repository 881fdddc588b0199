// A DBF table file: its header, read once at open, and its records, read one
// at a time when asked. The record count is re-read from the header whenever
// asked, since the inventory system appends while we read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DbfHeader.h"
#include "MemoFile.h"
#include "TableFile.h"
#include "Value.h"

namespace kit::table {

class DbfFile {
 public:
  // Reads and checks the header. Raises EG_CORRUPTION.
  explicit DbfFile(std::unique_ptr<RandomAccessFile> file);

  const DbfHeader& header() const { return header_; }
  const std::string& name() const { return file_->name(); }
  bool stillAtPath() const { return file_->stillAtPath(); }
  std::uint32_t recordLength() const { return header_.recordLength; }

  // The record count the header holds now.
  std::uint32_t readRecordCount() const;
  // Reads record `recno` (from 1) into out (recordLength() bytes). False when
  // the record is not (yet, or any more) in the file.
  bool readRecord(std::uint32_t recno, char* out) const;

 private:
  std::unique_ptr<RandomAccessFile> file_;
  DbfHeader header_;
};

// ---- field values from record bytes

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

}  // namespace kit::table
