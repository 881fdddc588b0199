// A DBF table file: its header, read once at open, and its records, read one
// at a time when asked. The record count is re-read from the header whenever
// asked, since the inventory system appends while we read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/table/DbfHeader.h"
#include "platform/table/FieldCodec.h"
#include "platform/table/MemoFile.h"
#include "platform/table/TableFile.h"
#include "platform/core/Value.h"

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

}  // namespace kit::table
