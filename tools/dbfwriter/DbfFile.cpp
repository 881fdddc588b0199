#include "DbfFile.h"

#include <cstring>

#include "Bytes.h"
#include "Error.h"

namespace dbfw {

namespace {

void putDate(unsigned char* p, kit::Date d) {
  int y = 0, m = 0, day = 0;
  d.ymd(y, m, day);
  p[0] = static_cast<unsigned char>((y - 1900) & 0xFF);
  p[1] = static_cast<unsigned char>(m);
  p[2] = static_cast<unsigned char>(day);
}

[[noreturn]] void damaged(const File& f, const std::string& why) {
  fail("damaged table header: " + why, f.path(), kit::EG_CORRUPTION);
}

}  // namespace

std::uint32_t headerLengthFor(std::size_t fieldCount) {
  return static_cast<std::uint32_t>(32 + 32 * fieldCount + 2);
}

std::string encodeHeader(const DbfHeader& h) {
  std::string out(h.headerLength, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  p[0] = h.version;
  putDate(p + 1, h.lastUpdate);
  putLe32(p + 4, h.records);
  putLe16(p + 8, h.headerLength);
  putLe16(p + 10, h.recordLength);
  p[28] = h.flags;
  p[29] = h.codePage;
  unsigned char* d = p + 32;
  for (const FieldLayout& f : h.fields) {
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = static_cast<unsigned char>(f.type);
    d[16] = static_cast<unsigned char>(f.length & 0xFF);
    d[17] = static_cast<unsigned char>(f.decimals & 0xFF);
    d += 32;
  }
  *d = 0x0D;
  return out;
}

DbfHeader readHeader(const File& dbf) {
  unsigned char b[32];
  if (dbf.readSome(0, b, sizeof b) != sizeof b) damaged(dbf, "shorter than 32 bytes");
  DbfHeader h;
  h.version = b[0];
  h.lastUpdate = kit::Date::fromYmd(1900 + b[1], b[2], b[3]);
  h.records = le32(b + 4);
  h.headerLength = le16(b + 8);
  h.recordLength = le16(b + 10);
  h.flags = b[28];
  h.codePage = b[29];
  if (h.headerLength < 33 || h.recordLength < 1) damaged(dbf, "impossible lengths");
  std::string desc(h.headerLength - 32, '\0');
  dbf.readAt(32, desc.data(), desc.size());
  int offset = 1;
  for (std::size_t at = 0; at + 32 <= desc.size() && desc[at] != 0x0D; at += 32) {
    const auto* d = reinterpret_cast<const unsigned char*>(desc.data() + at);
    FieldLayout f;
    f.name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), 11));
    f.type = static_cast<FieldType>(d[11]);
    f.length = d[16];
    f.decimals = d[17];
    if (f.type == FieldType::Character && f.decimals > 0) {  // widths over 255 keep their high byte here
      f.length += 256 * f.decimals;
      f.decimals = 0;
    }
    f.offset = offset;
    offset += f.length;
    h.fields.push_back(f);
  }
  if (h.fields.empty()) damaged(dbf, "no fields");
  if (static_cast<std::uint32_t>(offset) != h.recordLength) damaged(dbf, "record length does not match the fields");
  const std::uint64_t need = std::uint64_t{h.headerLength} + std::uint64_t{h.records} * h.recordLength;
  if (dbf.size() < need) damaged(dbf, "fewer records in the file than the header counts");
  return h;
}

void writeCountAndDate(File& dbf, kit::Date date, std::uint32_t records) {
  unsigned char b[7];
  putDate(b, date);
  putLe32(b + 3, records);
  dbf.writeAt(1, b, sizeof b);
}

void scanRecords(const File& dbf, const DbfHeader& h, const RecordVisitor& visit) {
  const std::size_t perChunk = std::max<std::size_t>(1, (4u << 20) / h.recordLength);
  std::string chunk;
  for (std::uint32_t first = 0; first < h.records;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(perChunk, h.records - first));
    chunk.resize(std::size_t{n} * h.recordLength);
    dbf.readAt(h.headerLength + std::uint64_t{first} * h.recordLength, chunk.data(), chunk.size());
    for (std::uint32_t i = 0; i < n; ++i) visit(chunk.data() + std::size_t{i} * h.recordLength, first + i + 1);
    first += n;
  }
}

}  // namespace dbfw
