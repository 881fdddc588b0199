// The library routines that run-time expressions may call by name.
#pragma once

namespace qtools {

// Registers the library's routines with the expression evaluator (once;
// later calls do nothing). Expressions and ISLINKED call it themselves.
void registerLibraryRoutines();

}  // namespace qtools
