// "dbftool create": a table from field and tag definitions and JSON-lines rows.
#pragma once

#include <string>
#include <vector>

namespace dbfw {

// args are the words after "create". Answers the exit status: 0 done,
// 1 failed (message on standard error), 2 bad usage.
int dbftoolCreate(const std::vector<std::string>& args);

// The usage text of the command.
const char* dbftoolCreateUsage();

}  // namespace dbfw

using dbfw::dbftoolCreate;
