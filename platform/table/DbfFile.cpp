#include "DbfFile.h"

#include <charconv>
#include <cstring>

#include "ByteOrder.h"
#include "TableError.h"

namespace kit::table {

DbfFile::DbfFile(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {
  char fixed[kDbfFixedHeader];
  const std::size_t got = file_->readAt(0, fixed, sizeof fixed);
  const std::uint16_t headerLength = dbfHeaderLength(std::string_view(fixed, got), name());
  std::string bytes(headerLength, '\0');
  const std::size_t all = file_->readAt(0, bytes.data(), headerLength);
  header_ = parseDbfHeader(std::string_view(bytes.data(), all), name());

  // A writer appends the record and raises the count in two steps, so one
  // record may be missing while we look; more means the file was cut.
  const std::uint64_t size = file_->stamp().size;
  const std::uint64_t whole = header_.headerLength +
                              static_cast<std::uint64_t>(header_.recordCount) * header_.recordLength;
  if (header_.recordCount > 0 && size + header_.recordLength < whole)
    failCorrupt(name(), "the file holds fewer records than its header counts (" +
                            std::to_string(header_.recordCount) + ")");
}

std::uint32_t DbfFile::readRecordCount() const {
  unsigned char b[4];
  if (file_->readAt(4, b, 4) != 4) failCorrupt(name(), "header cut short");
  return le32(b);
}

bool DbfFile::readRecord(std::uint32_t recno, char* out) const {
  if (recno == 0) return false;
  const std::uint64_t at =
      header_.headerLength + static_cast<std::uint64_t>(recno - 1) * header_.recordLength;
  if (file_->readAt(at, out, header_.recordLength) == header_.recordLength) return true;
  // Only the last counted record may be missing (a writer appending it); a
  // record further back missing means the file was cut.
  if (recno < readRecordCount())
    failCorrupt(name(), "record " + std::to_string(recno) + " lies beyond the end of the file");
  return false;
}

// ---------------------------------------------------------------- values

namespace {

// Bit `bit` of the record's _NullFlags field (false without one).
bool flagBitSet(const DbfHeader& header, int bit, const char* record) {
  if (bit < 0 || header.nullFlagsField < 0) return false;
  const DbfField& flags = header.fields[static_cast<std::size_t>(header.nullFlagsField)];
  const auto byte = static_cast<unsigned char>(record[flags.offset + static_cast<unsigned>(bit) / 8]);
  return (byte >> (bit % 8)) & 1;
}

}  // namespace

bool fieldIsNull(const DbfHeader& header, const DbfField& field, const char* record) {
  return flagBitSet(header, field.nullBit, record);
}

namespace {

bool varLengthSet(const DbfHeader& header, const DbfField& field, const char* record) {
  return flagBitSet(header, field.varBit, record);
}

bool allBlank(const char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != ' ' && p[i] != '\0') return false;
  return true;
}

}  // namespace

double parseStoredNumber(const char* text, std::size_t length) {
  std::size_t b = 0, e = length;
  while (b < e && (text[b] == ' ' || text[b] == '\0')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\0')) --e;
  if (b < e && text[b] == '+') ++b;
  if (b == e) return 0;
  // The usual "-123.45": up to 15 digits make an exact integer, and one
  // division by an exact power of ten rounds as a full conversion would.
  {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::size_t i = b;
    const bool negative = text[i] == '-';
    if (negative) ++i;
    std::uint64_t digits = 0;
    int count = 0, decimals = -1;
    bool plain = i < e;
    for (; i < e && plain; ++i) {
      const char c = text[i];
      if (c >= '0' && c <= '9') {
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        ++count;
        if (decimals >= 0) ++decimals;
      } else if (c == '.' && decimals < 0) {
        decimals = 0;
      } else {
        plain = false;
      }
    }
    if (plain && count > 0 && count <= 15) {
      double v = static_cast<double>(digits);
      if (decimals > 0) v /= kPow10[decimals];
      return negative ? -v : v;
    }
  }
  double v = 0;
  const auto r = std::from_chars(text + b, text + e, v);
  if (r.ec != std::errc()) return 0;  // "****" of an overflowed number and the like
  return v;
}

std::uint32_t memoBlock(const DbfField& field, const char* record) {
  const char* p = record + field.offset;
  if (field.length == 4) return le32(reinterpret_cast<const unsigned char*>(p));
  std::uint64_t n = 0;
  for (std::uint32_t i = 0; i < field.length; ++i) {
    const char c = p[i];
    if (c >= '0' && c <= '9') {
      n = n * 10 + static_cast<unsigned>(c - '0');
      if (n > 0xFFFFFFFFu) return 0;
    } else if (c != ' ' && c != '\0') {
      return 0;
    }
  }
  return static_cast<std::uint32_t>(n);
}

Value blankFieldValue(const DbfField& f) {
  switch (f.type) {
    case 'C': return Value(std::string(f.length, ' '));
    case 'N': case 'F': case 'B': return Value::number(0, f.type == 'B' && f.length == 10 ? 0 : f.decimals);
    case 'I': return Value::number(0, 0);
    case 'Y': return Value::number(0, 4);
    case 'D': return Value(Date{});
    case 'T': return Value(Timestamp{});
    case 'L': return Value(false);
    case 'M': case 'G': case 'P': case 'W': case 'V': case 'Q': return Value(std::string());
    default: return Value(std::string(f.length, ' '));
  }
}

Value fieldValue(const DbfHeader& header, const DbfField& f, const char* record, const MemoFile* memo) {
  if (fieldIsNull(header, f, record)) return Value();
  const char* p = record + f.offset;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (f.isMemo()) {
    const std::uint32_t block = memoBlock(f, record);
    if (block == 0) return Value(std::string());
    if (!memo) failOpen(f.name, "the table has no memo file");
    return Value(memo->read(block));
  }
  switch (f.type) {
    case 'C':
      return Value(std::string(p, f.length));
    case 'N':
    case 'F':
      return Value::number(parseStoredNumber(p, f.length), f.decimals);
    case 'D': {
      if (allBlank(p, 8)) return Value(Date{});
      return Value(Date::fromDtos(std::string_view(p, 8)));
    }
    case 'L':
      return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'I': {
      const auto v = static_cast<std::int32_t>(le32(u));
      return Value::number(static_cast<double>(v), 0);
    }
    case 'Y': {
      std::int64_t v = 0;
      for (int i = 7; i >= 0; --i) v = static_cast<std::int64_t>((static_cast<std::uint64_t>(v) << 8) | u[i]);
      return Value::number(static_cast<double>(v) / 10000.0, 4);
    }
    case 'B': {
      double d;
      std::memcpy(&d, p, 8);  // little-endian IEEE on every machine we build for
      return Value::number(d, f.decimals);
    }
    case 'T': {
      const auto julian = static_cast<std::int32_t>(le32(u));
      const auto millis = static_cast<std::int32_t>(le32(u + 4));
      if (julian == 0 && millis == 0) return Value(Timestamp{});
      return Value(Timestamp{julian, millis});
    }
    case 'V':
    case 'Q': {
      std::uint32_t len = f.length;
      if (varLengthSet(header, f, record)) {
        len = u[f.length - 1];
        if (len > f.length - 1) len = f.length - 1;
      }
      return Value(std::string(p, len));
    }
    default:
      return Value(std::string(p, f.length));
  }
}

}  // namespace kit::table
