// Index keys as the CDX stores them, and the values they stand for.
//
// Character keys are the text bytes, blank-filled. Numbers and dates are an
// 8-byte big-endian IEEE double made sortable as bytes (sign bit flipped for
// positive values, every bit flipped for negative ones); a date is its Julian
// day number. Visual FoxPro stores integer fields as 4 bytes (big-endian,
// sign bit flipped). Keys of nullable fields (tag option 0x02) start with a
// marker byte: 0x80 for a value, 0x00 for null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DbfHeader.h"
#include "platform/core/Value.h"

namespace kit {
struct ExprNode;
}

namespace kit::table {

enum class KeyKind : char { Character = 'C', Numeric = 'N', Date = 'D', DateTime = 'T', Logical = 'L' };

struct KeyFormat {
  KeyKind kind = KeyKind::Character;
  std::uint16_t length = 0;  // stored length, marker byte included
  bool nullable = false;     // a null-marker byte comes first
  bool integer = false;      // numeric key stored as a 4-byte integer

  std::uint16_t valueLength() const { return static_cast<std::uint16_t>(length - (nullable ? 1 : 0)); }
  unsigned char fill() const { return kind == KeyKind::Character ? ' ' : 0; }
};

// The kind of value a key expression yields, from the fields it names and
// the functions it calls ('?' when it cannot tell).
char expressionType(std::string_view expression, const DbfHeader& header);

// The layout of a tag's keys: its expression's type, checked against the
// key length (a numeric key must be 4 or 8 bytes ...; otherwise character).
KeyFormat keyFormatFor(std::string_view expression, std::uint16_t keyLength, bool nullable,
                       const DbfHeader& header);

// A value to search for, as key bytes compared over their length (a text
// shorter than the key compares by its leading bytes).
struct SearchKey {
  std::string bytes;
  bool neverEqual = false;  // no stored key can equal it (1.5 on an integer key)
  // With neverEqual: the value lies above `bytes` (below the next key the tag
  // can hold), or, when false, below them (below every key it can hold).
  bool above = false;
};

// Raises EG_DATATYPE when the value's kind does not suit the key.
SearchKey makeSearchKey(const KeyFormat& format, const Value& value);

// The value a stored key stands for: text bytes (fill kept) for character
// keys, a number, a kit::Date, a kit::Timestamp, a logical; NIL for null.
Value keyValue(const KeyFormat& format, const unsigned char* key);

// The key a record should have, for the expressions that are fields joined
// by "+" (character fields, optionally in UPPER() or DTOS()) or one numeric
// or date field. With it, an entry whose record no longer holds its key (the
// inventory system changed the record and has not yet changed the index, or
// a writer that does not lock was caught half-way) is passed over instead of
// answering with the wrong record. Other expressions are not checked.
class KeyCheck {
 public:
  KeyCheck() = default;
  KeyCheck(std::string_view expression, const KeyFormat& format, const DbfHeader& header);

  bool active() const { return active_; }
  void disable() { active_ = false; }
  // Whether the stored key is the one the record bytes make.
  bool matches(const unsigned char* key, const char* record, const DbfHeader& header) const;

 private:
  struct Part {
    std::size_t field;
    enum Kind { Plain, Upper } kind;
  };
  bool addParts(const ExprNode& node, const DbfHeader& header);

  std::vector<Part> parts_;
  KeyFormat format_;
  const unsigned char* capitals_ = nullptr;  // for UPPER() parts: each byte's capital
  bool active_ = false;
};

void encodeSortableDouble(double value, unsigned char out[8]);
double decodeSortableDouble(const unsigned char in[8]);

}  // namespace kit::table
