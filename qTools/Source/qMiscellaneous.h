// Error description and small general routines of the library.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace qtools {

// The stop message of the library's routines that have no window of their
// own (QRDD's unknown server type, QSTRMONTH's wrong kind): QMSGSTOP with
// the text and title once a program with windows installed it (the kiosk
// does at start-up), else a line on the debug output.
void QSTOPMESSAGE(const std::string& cText, const std::string& cTitle = "");
using StopMessageDisplay = std::function<void(const std::string& cText, const std::string& cTitle)>;
void QSETSTOPMESSAGE(StopMessageDisplay display);

// A caught failure as text for the debug output: description, operation and
// the stack-trace title, each followed by CR LF, then "routine-      line"
// for the first level with a line and for its caller. "" when the error has
// no stack trace or its texts are not texts. Never raises.
std::string ERRORCATCH(const kit::Error& e);

// The empty value of the value's kind: "", 0, the empty date, false; any
// other value unchanged.
kit::Value QVALEMPTY(const kit::Value& xValue);

// The first ordinary file matching cPath + cFile (wildcards * and ?, letter
// case ignored, in name order): {found, name, cPath + name}; {false, "", ""}
// when none.
kit::Array QFINDFILE(const std::string& cPath, const std::string& cFile);

// nPos when the value counts as yes ("S", 1, true), nPos + 1 otherwise.
// Raises an argument error for another kind.
int QLOGICCHECK(const kit::Value& value, int nPos = 1);

// The folder name ending with the folder separator.
std::string QPATHOK(const std::string& cRoot);

// A colour by Spanish name (a table name beginning with the upper-cased name;
// none: the first). nOption 0: the Windows colour value 0x00BBGGRR; 1: the
// list of the nine names; other: the position.
kit::Value QCOLOR(const std::string& cColor, int nOption = 0);

// Whether every routine named (one name, or several separated by commas or
// blanks; "()" optional) can be called by name from run-time expressions.
bool ISLINKED(const std::string& cFunction);

}  // namespace qtools
