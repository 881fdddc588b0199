// dbfcreate: the "create" command of dbftool on its own.
#include "CreateCommand.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "create") args.erase(args.begin());
  return dbftoolCreate(args);
}
