#include "platform/table/DbfHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/table/ByteOrder.h"
#include "platform/table/TableError.h"
#include "platform/core/Value.h"

namespace kit::table {

namespace {

bool knownVersion(unsigned char v) {
  switch (v) {
    case 0x03:  // dBase III / FoxBASE+ / FoxPro / dBase IV, no memo
    case 0x30:  // Visual FoxPro
    case 0x31:  // Visual FoxPro with autoincrement
    case 0x32:  // Visual FoxPro with Varchar/Varbinary/Blob
    case 0x43:  // dBase IV SQL table, no memo
    case 0x63:  // dBase IV SQL system table, no memo
    case 0x83:  // dBase III with memo
    case 0x8B:  // dBase IV with memo
    case 0xCB:  // dBase IV SQL table with memo
    case 0xF5:  // FoxPro 2.x with memo
    case 0xFB:  // FoxBASE
      return true;
    default:
      return false;
  }
}

std::string hex2(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
  return buf;
}

// Lengths the published formats allow per type; false when impossible.
bool plausibleLength(char type, std::uint32_t len) {
  switch (type) {
    case 'D': return len == 8;
    case 'L': return len == 1;
    case 'I': return len == 4;
    case 'Y': return len == 8;
    case 'T': case '@': return len == 8;
    case 'M': case 'G': case 'P': return len == 4 || len == 10;
    case 'W': return len == 4 || len == 10;
    case 'B': return len == 8 || len == 10;
    case 'N': case 'F': return len >= 1 && len <= 255;
    default: return len >= 1;
  }
}

}  // namespace

bool DbfField::isMemo() const {
  switch (type) {
    case 'M': case 'G': case 'P': case 'W': return true;
    case 'B': return length == 10;  // dBase binary memo; VFP 'B' (8 bytes) is a double
    default: return false;
  }
}

bool DbfHeader::hasMemoFields() const {
  for (const auto& f : fields)
    if (f.isMemo()) return true;
  return false;
}

std::string DbfHeader::versionName() const {
  switch (version) {
    case 0x03: return "dBase III";
    case 0x30: return "Visual FoxPro";
    case 0x31: return "Visual FoxPro with autoincrement";
    case 0x32: return "Visual FoxPro with Varchar/Varbinary";
    case 0x43: return "dBase IV SQL table";
    case 0x63: return "dBase IV SQL system table";
    case 0x83: return "dBase III with memo";
    case 0x8B: return "dBase IV with memo";
    case 0xCB: return "dBase IV SQL table with memo";
    case 0xF5: return "FoxPro 2.x with memo";
    case 0xFB: return "FoxBASE";
    default: return "unknown";
  }
}

namespace {

// The eight bytes with ASCII letters in upper case, all at once.
std::uint64_t upperAscii8(std::uint64_t x) {
  constexpr std::uint64_t k7F = 0x7F7F7F7F7F7F7F7Full, k80 = 0x8080808080808080ull;
  const std::uint64_t h = x & k7F;
  const std::uint64_t fromA = h + 0x1F1F1F1F1F1F1F1Full;  // high bit: at least 'a'
  const std::uint64_t pastZ = h + 0x0505050505050505ull;  // high bit: past 'z'
  const std::uint64_t lower = fromA & ~pastZ & ~x & k80;
  return x - (lower >> 2);                                // 0x80 >> 2 is the case bit
}

std::size_t slotOf(std::uint64_t lo, std::uint64_t hi, std::size_t mask) {
  return static_cast<std::size_t>(((lo ^ (hi * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull) >> 40) & mask;
}

}  // namespace

bool DbfHeader::nameKey(std::string_view name, NameKey& key) {
  if (name.size() > 15) return false;
  unsigned char b[16] = {};
  std::memcpy(b, name.data(), name.size());
  b[15] = static_cast<unsigned char>(name.size());
  std::memcpy(&key.lo, b, 8);
  std::memcpy(&key.hi, b + 8, 8);
  key.lo = upperAscii8(key.lo);
  key.hi = upperAscii8(key.hi);
  return true;
}

void DbfHeader::indexNames() {
  std::size_t n = 16;
  while (n < fields.size() * 2) n *= 2;
  nameSlots_.assign(n, -1);
  nameKeys_.assign(fields.size(), NameKey{});
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Stored names have at most 11 bytes.
    if (!nameKey(fields[i].name, nameKeys_[i])) continue;
    std::size_t at = slotOf(nameKeys_[i].lo, nameKeys_[i].hi, n - 1);
    while (nameSlots_[at] >= 0) {
      if (nameKeys_[static_cast<std::size_t>(nameSlots_[at])] == nameKeys_[i]) break;
      at = (at + 1) & (n - 1);
    }
    if (nameSlots_[at] < 0) nameSlots_[at] = static_cast<int>(i);  // the first of equal names wins
  }
}

int DbfHeader::fieldIndex(std::string_view name) const {
  if (nameSlots_.empty()) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (equalsNoCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
  }
  NameKey key;
  if (!nameKey(name, key)) return -1;  // longer than any field name
  const std::size_t mask = nameSlots_.size() - 1;
  for (std::size_t at = slotOf(key.lo, key.hi, mask);; at = (at + 1) & mask) {
    const int i = nameSlots_[at];
    if (i < 0) return -1;
    if (nameKeys_[static_cast<std::size_t>(i)] == key) return i;
  }
}

std::uint16_t dbfHeaderLength(std::string_view fixed, const std::string& file) {
  if (fixed.size() < kDbfFixedHeader) failCorrupt(file, "shorter than a table header");
  const auto* b = reinterpret_cast<const unsigned char*>(fixed.data());
  if (!knownVersion(b[0])) failCorrupt(file, "unknown table version " + hex2(b[0]));
  const std::uint16_t headerLength = le16(b + 8);
  if (headerLength < kDbfFixedHeader + 32 + 1) failCorrupt(file, "header length too small");
  return headerLength;
}

DbfHeader parseDbfHeader(std::string_view bytes, const std::string& file) {
  DbfHeader h;
  h.headerLength = dbfHeaderLength(bytes, file);
  if (bytes.size() < h.headerLength) failCorrupt(file, "header cut short");
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  h.version = b[0];
  h.lastUpdateYear = 1900 + b[1];
  h.lastUpdateMonth = b[2];
  h.lastUpdateDay = b[3];
  h.recordCount = le32(b + 4);
  h.recordLength = le16(b + 10);
  h.tableFlags = b[28];
  h.codePageMark = b[29];
  if (h.recordLength < 2) failCorrupt(file, "record length too small");

  const bool vfp = h.visualFoxPro();
  std::uint32_t offset = 1;  // after the deleted mark
  std::size_t p = kDbfFixedHeader;
  // The descriptors end at 0x0D; without one, at the header length.
  while (p + 32 <= h.headerLength) {
    if (b[p] == 0x0D) break;
    const unsigned char* d = b + p;
    DbfField f;
    std::size_t n = 0;
    while (n < 11 && d[n] != 0) ++n;
    f.name.assign(reinterpret_cast<const char*>(d), n);
    if (f.name.empty()) failCorrupt(file, "field " + std::to_string(h.fields.size() + 1) + " has no name");
    char t = static_cast<char>(d[11]);
    if (t >= 'a' && t <= 'z') t = static_cast<char>(t - 32);
    f.type = t;
    f.length = d[16];
    f.decimals = d[17];
    if (t == 'C') {
      // Character fields longer than 255 keep the high byte in the decimals.
      f.length += static_cast<std::uint32_t>(f.decimals) << 8;
      f.decimals = 0;
    }
    f.flags = vfp ? d[18] : 0;
    if (!plausibleLength(t, f.length))
      failCorrupt(file, "field " + f.name + " of type " + std::string(1, t) + " cannot be " +
                            std::to_string(f.length) + " bytes long");
    f.offset = offset;
    offset += f.length;
    if (offset > h.recordLength)
      failCorrupt(file, "fields longer than the record length " + std::to_string(h.recordLength));
    if (t == '0') h.nullFlagsField = static_cast<int>(h.fields.size());
    h.fields.push_back(std::move(f));
    p += 32;
  }
  if (h.fields.empty()) failCorrupt(file, "no fields");

  // Visual FoxPro's _NullFlags: one bit per Varchar/Varbinary field (value
  // shorter than the field) and one per nullable field, in field order, the
  // length bit before the null bit, from the low bit of the first byte.
  if (h.nullFlagsField >= 0) {
    const std::uint32_t bits = h.fields[static_cast<std::size_t>(h.nullFlagsField)].length * 8;
    int bit = 0;
    for (auto& f : h.fields) {
      if (f.system()) continue;
      if (f.type == 'V' || f.type == 'Q') {
        if (static_cast<std::uint32_t>(bit) < bits) f.varBit = bit;
        ++bit;
      }
      if (f.nullable()) {
        if (static_cast<std::uint32_t>(bit) < bits) f.nullBit = bit;
        ++bit;
      }
    }
  }
  h.indexNames();
  return h;
}

std::uint16_t dbfHeaderLengthFor(std::size_t fieldCount) {
  return static_cast<std::uint16_t>(kDbfFixedHeader + 32 * fieldCount + 2);
}

void encodeDbfDateAndCount(unsigned char out[7], int year, int month, int day, std::uint32_t recordCount) {
  out[0] = static_cast<unsigned char>((year - 1900) & 0xFF);
  out[1] = static_cast<unsigned char>(month);
  out[2] = static_cast<unsigned char>(day);
  putLe32(out + 3, recordCount);
}

std::string encodeDbfHeader(const DbfHeader& h) {
  std::string out(h.headerLength, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  p[0] = h.version;
  encodeDbfDateAndCount(p + 1, h.lastUpdateYear, h.lastUpdateMonth, h.lastUpdateDay, h.recordCount);
  putLe16(p + 8, h.headerLength);
  putLe16(p + 10, h.recordLength);
  p[28] = h.tableFlags;
  p[29] = h.codePageMark;
  unsigned char* d = p + kDbfFixedHeader;
  for (const DbfField& f : h.fields) {
    std::memcpy(d, f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = static_cast<unsigned char>(f.type);
    d[16] = static_cast<unsigned char>(f.length & 0xFF);
    // Character fields longer than 255 keep the high byte in the decimals.
    d[17] = f.type == 'C' ? static_cast<unsigned char>(f.length >> 8) : f.decimals;
    d[18] = f.flags;
    d += 32;
  }
  *d = 0x0D;
  return out;
}

}  // namespace kit::table
