// The writer's side of a DBF file: its header read and checked before a
// change, the date and count rewritten after one, its records scanned for
// an index. The header's layout and its encoding are the codec's
// (DbfHeader.h in the table engine).
#pragma once

#include <cstdint>

#include "platform/table/DbfHeader.h"
#include "tools/dbfwriter/DbfTypes.h"
#include "tools/dbfwriter/FileIo.h"
#include "tools/dbfwriter/IndexBuilder.h"

namespace dbfw {

using kit::table::DbfHeader;

// Reads and checks a table's header; raises kit::Error on a damaged one.
DbfHeader readHeader(const File& dbf);
// Rewrites the date and record count of the first 8 header bytes.
void writeCountAndDate(File& dbf, kit::Date date, std::uint32_t records);

// Visits the table's records in order, reading large chunks.
void scanRecords(const File& dbf, const DbfHeader& h, const RecordVisitor& visit);

}  // namespace dbfw
