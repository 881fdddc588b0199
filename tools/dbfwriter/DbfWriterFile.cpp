#include "tools/dbfwriter/DbfWriterFile.h"

#include <algorithm>
#include <string>

#include "platform/core/Error.h"

namespace dbfw {

namespace {

[[noreturn]] void damaged(const File& f, const std::string& why) {
  fail("damaged table header: " + why, f.path(), kit::EG_CORRUPTION);
}

}  // namespace

DbfHeader readHeader(const File& dbf) {
  char fixed[kit::table::kDbfFixedHeader];
  if (dbf.readSome(0, fixed, sizeof fixed) != sizeof fixed) damaged(dbf, "shorter than 32 bytes");
  const std::uint16_t headerLength = kit::table::dbfHeaderLength(std::string_view(fixed, sizeof fixed), dbf.path());
  std::string bytes(headerLength, '\0');
  bytes.resize(dbf.readSome(0, bytes.data(), bytes.size()));
  DbfHeader h = kit::table::parseDbfHeader(bytes, dbf.path());
  // The writer rewrites records in place: their layout must be exactly the fields'.
  if (kit::table::recordLengthOf(h.fields) != h.recordLength) damaged(dbf, "record length does not match the fields");
  const std::uint64_t need = std::uint64_t{h.headerLength} + std::uint64_t{h.recordCount} * h.recordLength;
  if (dbf.size() < need) damaged(dbf, "fewer records in the file than the header counts");
  return h;
}

void writeCountAndDate(File& dbf, kit::Date date, std::uint32_t records) {
  int y = 0, m = 0, d = 0;
  date.ymd(y, m, d);
  unsigned char b[7];
  kit::table::encodeDbfDateAndCount(b, y, m, d, records);
  dbf.writeAt(1, b, sizeof b);
}

void scanRecords(const File& dbf, const DbfHeader& h, const RecordVisitor& visit) {
  const std::size_t perChunk = std::max<std::size_t>(1, (4u << 20) / h.recordLength);
  std::string chunk;
  for (std::uint32_t first = 0; first < h.recordCount;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(perChunk, h.recordCount - first));
    chunk.resize(std::size_t{n} * h.recordLength);
    dbf.readAt(h.headerLength + std::uint64_t{first} * h.recordLength, chunk.data(), chunk.size());
    for (std::uint32_t i = 0; i < n; ++i) visit(chunk.data() + std::size_t{i} * h.recordLength, first + i + 1);
    first += n;
  }
}

}  // namespace dbfw
