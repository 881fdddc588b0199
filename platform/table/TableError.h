// Failures of the table engine: one kind (kit::Error), with the general code
// saying what went wrong and OPERATION naming the file and the detail.
#pragma once

#include <string>

#include "platform/core/Error.h"

namespace kit::table {

// The descriptions xBase programs give these general codes.
const char* describeGenCode(int genCode);

// Raises kit::Error(describeGenCode(genCode), operation, genCode, osCode).
[[noreturn]] void fail(int genCode, const std::string& operation, int osCode = 0);

// Shorthands for the common cases; `file` is a path or file name.
[[noreturn]] void failCorrupt(const std::string& file, const std::string& detail);
[[noreturn]] void failRead(const std::string& file, int osCode);
[[noreturn]] void failOpen(const std::string& file, const std::string& detail, int osCode = 0);
// A failure of writing (a value that does not fit its field, a bad table
// definition): kit::Error(description, operation, genCode), SUBCODE 9000.
[[noreturn]] void failWrite(const std::string& description, const std::string& operation, int genCode);

}  // namespace kit::table
