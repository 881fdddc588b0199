// Index keys computed from the bytes of a record.
//
// Keys are stored so that comparing their bytes gives their order:
// character keys as the field bytes, blank-padded; numeric and date keys in
// the engine's sortable form (IndexKey.h), a date as its Julian day number
// (0 for the empty date).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/dbfwriter/DbfTypes.h"

namespace dbfw {

enum class KeyType : char { Character = 'C', Numeric = 'N', Date = 'D' };

class KeyExpression {
 public:
  // Compiles FIELD, UPPER(expr), DTOS(datefield) and expr+expr (character
  // parts only) over the table's fields; raises kit::Error otherwise.
  static KeyExpression compile(std::string_view text, const std::vector<FieldLayout>& fields);

  KeyType type() const { return type_; }
  int length() const { return length_; }
  // The byte that fills the end of a short key: blank or zero.
  unsigned char padByte() const { return type_ == KeyType::Character ? ' ' : 0; }
  void build(const char* record, unsigned char* out) const;

 private:
  struct Part {
    int offset;
    int length;
    bool upper;
  };
  KeyType type_ = KeyType::Character;
  int length_ = 0;
  std::vector<Part> parts_;
  int sourceOffset_ = 0;  // numeric and date keys: their field
  int sourceLength_ = 0;
};

class ForCondition {
 public:
  // Empty text: every record. Else DELETED() or a logical field, optionally
  // negated with !, .NOT. or NOT.
  static ForCondition compile(std::string_view text, const std::vector<FieldLayout>& fields);
  bool matches(const char* record) const;

 private:
  enum class Test { All, Deleted, Field };
  Test test_ = Test::All;
  bool negate_ = false;
  int offset_ = 0;
};

}  // namespace dbfw
