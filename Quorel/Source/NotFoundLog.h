// The day's log of codes that found nothing, so that the manager learns
// which articles lack a code in the catalogue. One file a day beside the
// activity logs, shared by every kiosk on the users folder:
//   DIR_Usuarios + "Bitacoras/NoEncontrados(YYYY-MM-DD).txt"
// one line a code, "YYYY-MM-DD hh:mm:ss" TAB code CR LF (Windows-1252, no
// end-of-file byte); nothing about who scanned it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace quorel {

// The day's file in the users folder (which ends with a separator).
std::string NotFoundLogPath(const std::string& usersFolder, const kit::Date& day);

// Appends the code with the date and time, in one write at the end of the
// file (kit::os::appendToFile), making the folder Bitacoras when it is
// missing. Control characters of the code are written as '?', and a code
// longer than 64 characters is cut. 0 or the system's error code.
int LogNotFound(const std::string& usersFolder, std::string_view code, const kit::Timestamp& when);

struct NotFoundCount {
  std::string cCodigo;
  int nVeces = 0;
  std::string cPrimera;  // "hh:mm:ss" of the first and the last time
  std::string cUltima;
};

// The file summarised: one entry per code, the most scanned first (then by
// code). Lines that are not of the log's form are skipped; a missing file
// is an empty summary.
std::vector<NotFoundCount> SummariseNotFound(const std::string& file);

}  // namespace quorel
