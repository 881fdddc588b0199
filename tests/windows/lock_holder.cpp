// Another Windows program on the shop's files, for the Windows process tests:
// it holds what it is told until it reads "exit" (or its input ends), or is
// killed.
//
//   lock_holder index CDX       opens the index shared for reading and
//                               writing and takes the writers' lock on its
//                               lock byte (LockFileEx, exclusive); "locked"
//   lock_holder open FILE none  opens the file with no sharing (as exclusive
//                               maintenance does); "open" or "error N"
//   lock_holder open FILE rw    the same, sharing reading and writing
//   lock_holder try FILE rw|none  opens, prints "open" or "error N", exits
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/table/TableFile.h"

namespace {

void waitForExit() {
  for (std::string line; std::getline(std::cin, line);)
    if (line == "exit" || line == "exit\r") break;
}

HANDLE openShared(const char* path, const char* share) {
  const DWORD mode = std::strcmp(share, "none") == 0 ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  return ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, mode, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void report(HANDLE h) {
  if (h == INVALID_HANDLE_VALUE)
    std::printf("error %lu\n", static_cast<unsigned long>(::GetLastError()));
  else
    std::printf("open\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lock_holder index CDX | open|try FILE none|rw\n");
    return 2;
  }
  const std::string command = argv[1];
  if (command == "index") {
    const HANDLE h = openShared(argv[2], "rw");
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(kit::table::kIndexLockByte & 0xFFFFFFFFu);
    ov.OffsetHigh = static_cast<DWORD>(kit::table::kIndexLockByte >> 32);
    if (h == INVALID_HANDLE_VALUE || !::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov)) {
      std::printf("error %lu\n", static_cast<unsigned long>(::GetLastError()));
      return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    waitForExit();
    ::UnlockFileEx(h, 0, 1, 0, &ov);
    ::CloseHandle(h);
    return 0;
  }
  if (argc < 4) return 2;
  const HANDLE h = openShared(argv[2], argv[3]);
  report(h);
  if (command == "open" && h != INVALID_HANDLE_VALUE) waitForExit();
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  return 0;
}
