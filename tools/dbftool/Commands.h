// The subcommands of dbftool. Each takes the arguments after its name, writes
// its answer to standard output and returns the exit status; failures are
// raised as kit::Error and reported by main().
#pragma once

#include <string>
#include <vector>

namespace dbftool {

using Args = std::vector<std::string>;

int info(const Args& args);  // TABLE
int keys(const Args& args);  // TABLE TAG
int seek(const Args& args);  // TABLE TAG KEY [--soft]
int create(const Args& args);  // TABLE --field ... (the table writer)
int sql(const Args& args);     // TABLE [--dialect sqlite|postgresql]

// A usage mistake: main() prints the command's usage and exits with 2.
struct UsageError {};

}  // namespace dbftool
