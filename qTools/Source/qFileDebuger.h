// The library's debug log file: one line per call, joined values and CR LF,
// the whole file rewritten each time with a single trailing 0x1A.
#pragma once

#include <string>

#include "platform/core/Value.h"

namespace qtools {

// Chooses the log file (default "bitacora.txt" in the executable's folder)
// and, when lReset is true, empties it. Returns the current file's name.
std::string QFILELOGDEBUG(const kit::Value& cFileLog = {}, const kit::Value& lReset = {});

// Appends the values of c joined by blanks (a separator line "-----" when c
// is absent; a single value counts as a list of one). A log that cannot be
// read or written is left as it was.
void QLOGDEBUG(const kit::Value& c = {});

}  // namespace qtools
