// The header of a DBF table: version, record count and length, code-page
// mark and the field descriptors. Decoded from bytes and encoded to them
// (the engine reads with this, the table writer writes with it); knows
// nothing of files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit::table {

struct DbfField {
  std::string name;        // as stored, without the padding NULs
  char type = 'C';         // C N F D L M I Y B T G P Q V W 0 (the VFP _NullFlags)
  std::uint32_t length = 0;
  std::uint8_t decimals = 0;
  std::uint8_t flags = 0;  // VFP: 0x01 system, 0x02 nullable, 0x04 binary
  std::uint32_t offset = 0;  // in the record, after the deleted mark
  int nullBit = -1;   // bit of _NullFlags telling a null value, -1 when none
  int varBit = -1;    // bit of _NullFlags telling a short V/Q value, -1 when none

  bool system() const { return (flags & 0x01) != 0 || type == '0'; }
  bool nullable() const { return (flags & 0x02) != 0; }
  bool binary() const { return (flags & 0x04) != 0; }
  // A field whose value lives in the memo file.
  bool isMemo() const;
};

struct DbfHeader {
  std::uint8_t version = 0;
  std::uint32_t recordCount = 0;
  std::uint16_t headerLength = 0;
  std::uint16_t recordLength = 0;
  std::uint8_t tableFlags = 0;    // VFP: 0x01 structural CDX, 0x02 memo, 0x04 database
  std::uint8_t codePageMark = 0;
  int lastUpdateYear = 0, lastUpdateMonth = 0, lastUpdateDay = 0;
  std::vector<DbfField> fields;   // every field, system fields included
  int nullFlagsField = -1;        // index of _NullFlags in fields, -1 when none

  bool visualFoxPro() const { return version == 0x30 || version == 0x31 || version == 0x32; }
  bool hasMemoFields() const;
  // "FoxPro 2.x with memo" and so on.
  std::string versionName() const;
  // Index of the field (any letter case) or -1.
  int fieldIndex(std::string_view name) const;
  // Builds the name table fieldIndex() looks in (parseDbfHeader does).
  void indexNames();

 private:
  // A name of up to 15 bytes as two words: ASCII letters in upper case, the
  // length in the last byte. Equal keys: names equal without regard to case.
  struct NameKey {
    std::uint64_t lo = 0, hi = 0;
    friend bool operator==(const NameKey&, const NameKey&) = default;
  };
  static bool nameKey(std::string_view name, NameKey& key);
  std::vector<NameKey> nameKeys_;  // per field
  std::vector<int> nameSlots_;     // open addressing by the key's hash; -1 empty
};

// Smallest number of bytes that holds the fixed part of a header.
inline constexpr std::size_t kDbfFixedHeader = 32;

// Version bytes the writer uses: FoxBASE+/dBase III without memo, FoxPro
// 2.x with memo.
inline constexpr std::uint8_t kDbfVersionPlain = 0x03;
inline constexpr std::uint8_t kDbfVersionFoxMemo = 0xF5;
// Table flag: a structural (production) compound index goes with the table.
inline constexpr std::uint8_t kDbfStructuralIndex = 0x01;
// The byte after the last record.
inline constexpr char kDbfEndOfData = 0x1A;

// Decodes a header from the first bytes of a table (at least headerLength of
// them; call with 32 first to learn it). `file` names the table in errors.
// Raises EG_CORRUPTION when the bytes are no table header this engine knows.
DbfHeader parseDbfHeader(std::string_view bytes, const std::string& file);
// headerLength from the fixed part (bytes 8-9), after checking the version.
std::uint16_t dbfHeaderLength(std::string_view fixed32, const std::string& file);

// The header bytes (headerLength of them) for these values: the fixed part,
// one descriptor per field, the terminator 0x0D, zeros up to headerLength.
std::string encodeDbfHeader(const DbfHeader& header);
// headerLength for a count of fields: 32 + 32 per field + 0x0D and a zero.
std::uint16_t dbfHeaderLengthFor(std::size_t fieldCount);
// Bytes 1-7 of the fixed part: the last update's date and the record count.
void encodeDbfDateAndCount(unsigned char out[7], int year, int month, int day, std::uint32_t recordCount);

}  // namespace kit::table
