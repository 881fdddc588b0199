#include "tools/dbftool/Commands.h"
#include "tools/dbfwriter/CreateCommand.h"

namespace dbftool {

// The writer reports its own failures and usage mistakes.
int create(const Args& args) { return dbfw::dbftoolCreate(args); }

}  // namespace dbftool
