#include "platform/table/TableError.h"

namespace kit::table {

const char* describeGenCode(int genCode) {
  switch (genCode) {
    case EG_OPEN: return "Open error";
    case EG_READ: return "Read error";
    case EG_CORRUPTION: return "Corruption detected";
    case EG_DATATYPE: return "Data type error";
    case EG_NOTABLE: return "Workarea not in use";
    case EG_NOORDER: return "Order not found";
    case EG_SHARED: return "Shared access error";
    case EG_LOCK: return "Lock error";
    case EG_UNSUPPORTED: return "Unsupported operation";
    case EG_ARG: return "Argument error";
    default: return "Table error";
  }
}

void fail(int genCode, const std::string& operation, int osCode) {
  raise(Error(describeGenCode(genCode), operation, genCode, osCode));
}

void failCorrupt(const std::string& file, const std::string& detail) {
  fail(EG_CORRUPTION, file + ": " + detail);
}

void failRead(const std::string& file, int osCode) { fail(EG_READ, file, osCode); }

void failOpen(const std::string& file, const std::string& detail, int osCode) {
  fail(EG_OPEN, detail.empty() ? file : file + ": " + detail, osCode);
}

void failWrite(const std::string& description, const std::string& operation, int genCode) {
  Error e(description, operation, genCode);
  e.SUBCODE = 9000;
  raise(std::move(e));
}

}  // namespace kit::table
