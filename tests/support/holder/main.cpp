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
//   session_holder FILE share engine|writer|os shared|exclusive   (POSIX)
//       (another program on a shop's file) opens FILE through that sharing
//       layer, prints "held" (or "failed GENCODE|ERROR"), then holds it until
//       it reads "exit" or its input ends
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "qTools/Source/AppDataQ.h"
#include "qTools/Source/qUsers.h"
#ifndef _WIN32
#include "platform/core/Error.h"
#include "platform/core/Os.h"
#include "platform/table/TableFile.h"
#include "tools/dbfwriter/FileIo.h"
#endif

namespace {

void waitForExit() {
  for (std::string line; std::getline(std::cin, line);)
    if (line == "exit") break;
}

#ifndef _WIN32
int holdThrough(const std::string& path, const std::string& layer, const std::string& mode) {
  const bool exclusive = mode == "exclusive";
  if ((layer != "engine" && layer != "writer" && layer != "os") || (!exclusive && mode != "shared")) {
    std::fprintf(stderr, "usage: session_holder FILE share engine|writer|os shared|exclusive\n");
    return 2;
  }
  std::unique_ptr<kit::table::RandomAccessFile> engine;
  dbfw::File writer;
  kit::os::FileHandle handle = -1;
  try {
    if (layer == "engine") {
      engine = kit::table::openTableFile(path, exclusive ? kit::table::ShareMode::Exclusive
                                                         : kit::table::ShareMode::Shared);
    } else if (layer == "writer") {
      writer = dbfw::File::open(path, false);
      writer.shareLock(exclusive);
    } else {
      int error = 0;
      handle = kit::os::services().openFile(
          path, kit::os::FO_READWRITE | (exclusive ? kit::os::FO_EXCLUSIVE : kit::os::FO_DENYNONE), error);
      if (handle <= 0) {
        std::printf("failed %d\n", error);
        return 1;
      }
    }
  } catch (const kit::Error& e) {
    std::printf("failed %d\n", e.GENCODE);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  waitForExit();
  if (handle > 0) kit::os::services().closeFile(handle);
  return 0;
}
#endif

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
#ifndef _WIN32
  if (argc == 5 && std::strcmp(argv[2], "share") == 0) return holdThrough(argv[1], argv[3], argv[4]);
#endif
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
  waitForExit();
  return 0;
}
