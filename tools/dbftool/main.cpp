// dbftool: for people who look after a shop's data. Reads tables the way the
// kiosk does and prints what it finds as JSON.
//
//   dbftool info TABLE
//   dbftool keys TABLE TAG
//   dbftool seek TABLE TAG KEY [--soft]
//   dbftool sql TABLE [--dialect sqlite|postgresql]
//
// A new subcommand is a function in its own file and one row below.
#include <cstring>
#include <exception>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <iostream>
#include <string>
#include <vector>

#include "tools/dbftool/Commands.h"
#include "platform/core/Error.h"
#include "platform/core/Os.h"

namespace {

struct Command {
  const char* name;
  const char* arguments;
  const char* summary;
  int (*run)(const dbftool::Args&);
};

const Command kCommands[] = {
    {"info", "TABLE", "the table's version, record count, code page, fields and tags", dbftool::info},
    {"keys", "TABLE TAG", "every entry of the tag in index order", dbftool::keys},
    {"seek", "TABLE TAG KEY [--soft]", "the record a seek of KEY stands on", dbftool::seek},
    {"create", "TABLE --field NAME:TYPE[:LEN[:DEC]]... [--tag NAME=EXPR]... [--rows FILE|-]",
     "a new table with its memo file and index (see tools/dbfwriter/README.md)", dbftool::create},
    {"sql", "TABLE [--dialect sqlite|postgresql]",
     "a script that loads the table's live records into a database (texts in UTF-8)", dbftool::sql},
};

void usage(std::ostream& out) {
  out << "usage:\n";
  for (const auto& c : kCommands) out << "  dbftool " << c.name << " " << c.arguments << "\n      " << c.summary << "\n";
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // JSON lines end in LF alone, as on POSIX.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  const Command* command = nullptr;
  for (const auto& c : kCommands)
    if (std::strcmp(argv[1], c.name) == 0) command = &c;
  if (!command) {
    std::cerr << "dbftool: unknown command " << argv[1] << "\n";
    usage(std::cerr);
    return 2;
  }
  const dbftool::Args args(argv + 2, argv + argc);
  try {
    return command->run(args);
  } catch (const dbftool::UsageError&) {
    std::cerr << "usage: dbftool " << command->name << " " << command->arguments << "\n";
    return 2;
  } catch (const kit::Error& e) {
    std::cerr << "dbftool: " << kit::os::terminalText(e.what()) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "dbftool: " << e.what() << "\n";
    return 1;
  }
}
