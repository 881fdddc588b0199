// A kiosk stand-in for the session tests: opens a user in a users folder and
// holds it until it reads "exit" (or end of input) or is killed.
//
//   session_holder USERS_DIR hold NAME [shared] [lock] [lockonly]
//       prints "status N open 0|1", then waits
//   session_holder USERS_DIR try NAME [shared]
//       prints "status N open 0|1" and exits
//   session_holder FOLDER
//       (as the file manager) writes FOLDER/opened.txt holding the count of
//       arguments it got, and exits
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "qTools/Source/AppDataQ.h"
#include "qTools/Source/qUsers.h"

namespace {

bool isFolder(const char* path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool hasFlag(int argc, char** argv, const char* flag) {
  for (int i = 4; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && isFolder(argv[1])) {
    const std::string out = std::string(argv[1]) + "/opened.txt";
    if (FILE* f = std::fopen(out.c_str(), "w")) {
      std::fprintf(f, "%d", argc - 1);
      std::fclose(f);
    }
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: session_holder USERS_DIR hold|try NAME [shared] [lock]\n");
    return 2;
  }
  static qtools::QAppData appData;
  kit::installAppData(&appData);
  appData.AddData("DIR_Usuarios", std::string(argv[1]));

  const std::string command = argv[2];
  qtools::QUser user;
  user.nFileOpen = hasFlag(argc, argv, "shared") ? 0 : 1;
  user.cName = argv[3];
  if (hasFlag(argc, argv, "lockonly")) {
    user.Lock();
  } else {
    user.Open();
    if (hasFlag(argc, argv, "lock")) user.Lock();
  }
  std::printf("status %d open %d\n", user.nStatus, user.lOpen ? 1 : 0);
  std::fflush(stdout);
  if (command != "hold") return 0;
  for (std::string line; std::getline(std::cin, line);)
    if (line == "exit") break;
  return 0;
}
