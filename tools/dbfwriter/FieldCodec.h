// Field values to the bytes of a DBF record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DbfTypes.h"

namespace dbfw {

// Where memo texts go; answers the block number that the record stores.
class MemoSink {
 public:
  virtual ~MemoSink() = default;
  virtual std::uint32_t store(std::string_view bytes) = 0;
};

// A number right-aligned in `width` characters with `decimals` decimals,
// rounded half away from zero; raises when it does not fit.
std::string formatNumber(double value, int width, int decimals, const std::string& field);

// Fills one field of a record from a value. Texts are bytes in the table's
// code page. NIL leaves the field blank. Raises kit::Error on a value of the
// wrong kind, a number that does not fit or an invalid date.
void encodeField(const FieldLayout& field, const kit::Value& value, MemoSink* memo, char* out);

class RecordEncoder {
 public:
  explicit RecordEncoder(std::vector<FieldLayout> fields);

  const std::vector<FieldLayout>& fields() const { return fields_; }
  int length() const { return length_; }
  // The record for values in field order; missing trailing values are blank.
  void encode(const std::vector<kit::Value>& values, bool deleted, MemoSink* memo,
              std::string& record) const;

 private:
  std::vector<FieldLayout> fields_;
  int length_;
};

}  // namespace dbfw
