#include "platform/core/AppendFile.h"

#include "platform/core/Os.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kit::os {

int appendToFile(const std::string& path, std::string_view bytes) {
  // FILE_APPEND_DATA alone: every write goes to the end of the file as it is
  // at that moment, whoever else appends.
  HANDLE h = CreateFileA(nativeName(path).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  int error = kErrNone;
  if (!ok) error = static_cast<int>(GetLastError());
  else if (written != bytes.size()) error = kErrDiskFull;
  CloseHandle(h);
  return error;
}

}  // namespace kit::os

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kit::os {

int appendToFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(fsPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return errno == ENOENT ? kErrPathNotFound : errno == ENOSPC ? kErrDiskFull : kErrAccessDenied;
  // A pipe or a device in the file's place would block or swallow the line.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kErrAccessDenied;
  }
  // One write: the system puts it whole at the end of the file.
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  int error = kErrNone;
  if (n < 0) error = errno == ENOSPC ? kErrDiskFull : kErrGeneral;
  else if (static_cast<std::size_t>(n) != bytes.size()) error = kErrDiskFull;
  ::close(fd);
  return error;
}

}  // namespace kit::os
#endif
