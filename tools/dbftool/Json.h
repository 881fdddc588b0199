// Small helpers of dbftool's commands: opening the table and the JSON they
// write.
#pragma once

#include <string>

#include "platform/table/DataSet.h"
#include "platform/core/Value.h"

namespace dbftool {

// A number with `decimals` decimals, or the shortest exact form when
// decimals < 0; null when not finite.
std::string jsonNumber(double v, int decimals = -1);
// A field's value: text from the table's code page in UTF-8 without trailing
// blanks, numbers with the field's decimals, dates "YYYYMMDD", logicals,
// null for a null.
std::string jsonFieldValue(const kit::Value& v, const kit::FieldInfo& field, const char* codePage);
// A key's value as the keys listing shows it.
std::string jsonKeyValue(const kit::Value& v, const char* codePage);

// Opens the TABLE argument (as given, in the current folder when it names no
// folder) without messages; a failure is raised.
void openTable(kit::TDbfDataSet& ds, const std::string& arg);

}  // namespace dbftool
