// The DBF header: 32 bytes of table data, one 32-byte descriptor per field,
// the terminator 0x0D and a zero byte, as the FoxPro-compatible programs
// write it; then the records, each led by its deleted mark, then 0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DbfTypes.h"
#include "FileIo.h"
#include "IndexBuilder.h"

namespace dbfw {

// Version bytes: FoxBASE+/dBase III without memo; FoxPro 2.x with memo.
inline constexpr unsigned char kVersionPlain = 0x03;
inline constexpr unsigned char kVersionFoxMemo = 0xF5;
// Table flag: a structural (production) compound index goes with the table.
inline constexpr unsigned char kFlagStructuralIndex = 0x01;
inline constexpr char kEndOfData = 0x1A;

struct DbfHeader {
  unsigned char version = kVersionPlain;
  kit::Date lastUpdate;
  std::uint32_t records = 0;
  std::uint32_t headerLength = 0;
  std::uint32_t recordLength = 0;
  unsigned char flags = 0;
  unsigned char codePage = 0x03;
  std::vector<FieldLayout> fields;
};

// The header bytes (headerLength of them) for these values.
std::string encodeHeader(const DbfHeader& h);
// headerLength for a count of fields.
std::uint32_t headerLengthFor(std::size_t fieldCount);
// Reads and checks a table's header; raises kit::Error on a damaged one.
DbfHeader readHeader(const File& dbf);
// Rewrites the date and record count of the first 8 header bytes.
void writeCountAndDate(File& dbf, kit::Date date, std::uint32_t records);

// Visits the table's records in order, reading large chunks.
void scanRecords(const File& dbf, const DbfHeader& h, const RecordVisitor& visit);

}  // namespace dbfw
