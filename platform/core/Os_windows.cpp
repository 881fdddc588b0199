#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winnetwk.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/core/FileShare.h"
#include "platform/core/Os.h"

namespace kit::os {
namespace {

HANDLE toHandle(FileHandle h) { return reinterpret_cast<HANDLE>(h); }

FileHandle fromHandle(HANDLE h) {
  return h == INVALID_HANDLE_VALUE ? FileHandle(-1) : reinterpret_cast<FileHandle>(h);
}

// The share mode itself does the work here: the system refuses an open that
// conflicts with another handle, in this process or another, with error 32.
DWORD shareOf(int mode) { return shareModeFor(shareFactsOf(mode)); }

DWORD accessOf(int mode) {
  switch (mode & 3) {
    case FO_WRITE: return GENERIC_WRITE;
    case FO_READWRITE: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

class WindowsServices final : public Services {
 public:
  void debugOutput(std::string_view text) override {
    ::OutputDebugStringA(std::string(text).c_str());
  }

  std::string networkUserName() override {
    char buf[256] = {};
    DWORD size = sizeof buf;
    if (::WNetGetUserA(nullptr, buf, &size) != NO_ERROR) return {};
    return buf;
  }

  std::string hostAddress() override {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 0), &data) != 0) return {};
    std::string result;
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      addrinfo* res = nullptr;
      if (::getaddrinfo(host, nullptr, &hints, &res) == 0 && res) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
        const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr);
        result = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
                 "." + std::to_string(b[3]);
        ::freeaddrinfo(res);
      }
    }
    ::WSACleanup();
    return result;
  }

  DiskSpace diskSpace(const std::string& path) override {
    DiskSpace d;
    // The volume of a path that is not there is no answer (as on POSIX):
    // GetVolumePathName would name the drive all the same.
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return d;
    char root[MAX_PATH] = {};
    if (!::GetVolumePathNameA(path.c_str(), root, MAX_PATH)) return d;
    DWORD spc = 0, bps = 0, freeClusters = 0, totalClusters = 0;
    ULARGE_INTEGER avail{}, total{}, freeAll{};
    if (!::GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &totalClusters) ||
        !::GetDiskFreeSpaceExA(root, &avail, &total, &freeAll))
      return d;
    d.ok = true;
    d.sectorsPerCluster = spc;
    d.bytesPerSector = bps;
    const std::uint64_t cluster = static_cast<std::uint64_t>(spc) * bps;
    d.freeBytes = avail.QuadPart;
    d.totalBytes = total.QuadPart;
    // The 64-bit byte counts, in clusters: the 32-bit counts are capped.
    d.freeClusters = cluster ? avail.QuadPart / cluster : freeClusters;
    d.totalClusters = cluster ? total.QuadPart / cluster : totalClusters;
    return d;
  }

  FileHandle openFile(const std::string& path, int mode, int& error) override {
    if ((mode & 3) == 3) {
      error = kErrInvalidAccess;
      return -1;
    }
    const HANDLE h = ::CreateFileA(path.c_str(), accessOf(mode), shareOf(mode), nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = h == INVALID_HANDLE_VALUE ? static_cast<int>(::GetLastError()) : 0;
    return fromHandle(h);
  }

  FileHandle createFile(const std::string& path, int attributes, int& error) override {
    const DWORD attrs = (attributes & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    // No sharing: a file another handle has open fails before it is emptied.
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, attrs, nullptr);
    error = h == INVALID_HANDLE_VALUE ? static_cast<int>(::GetLastError()) : 0;
    return fromHandle(h);
  }

  bool closeFile(FileHandle h) override { return h > 0 && ::CloseHandle(toHandle(h)); }

  std::int64_t readFile(FileHandle h, void* buffer, std::size_t count) override {
    if (h <= 0) return -1;
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
      DWORD got = 0;
      if (!::ReadFile(toHandle(h), out + done, want, &got, nullptr))
        return done ? static_cast<std::int64_t>(done) : -1;
      if (got == 0) break;
      done += got;
    }
    return static_cast<std::int64_t>(done);
  }

  std::int64_t writeFile(FileHandle h, const void* buffer, std::size_t count) override {
    if (h <= 0) return -1;
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
      DWORD put = 0;
      if (!::WriteFile(toHandle(h), in + done, want, &put, nullptr) || put == 0)
        return done ? static_cast<std::int64_t>(done) : -1;
      done += put;
    }
    return static_cast<std::int64_t>(done);
  }

  std::int64_t seekFile(FileHandle h, std::int64_t offset, SeekOrigin origin) override {
    if (h <= 0) return -1;
    LARGE_INTEGER distance{}, result{};
    distance.QuadPart = offset;
    const DWORD method = origin == kSeekCur ? FILE_CURRENT : origin == kSeekEnd ? FILE_END : FILE_BEGIN;
    if (!::SetFilePointerEx(toHandle(h), distance, &result, method)) return -1;
    return result.QuadPart;
  }

  bool syncFile(FileHandle h) override { return h > 0 && ::FlushFileBuffers(toHandle(h)); }

  int replaceOpenFile(FileHandle& handle, int mode, const std::string& path,
                      FileHandle fromHandle, const std::string& from) override {
    // The system refuses to replace a file that any handle has open, ours
    // included: both are closed first, and the old one reopened on failure.
    const std::int64_t position = handle > 0 ? seekFile(handle, 0, kSeekCur) : 0;
    closeFile(fromHandle);
    if (handle > 0) closeFile(handle);
    int error = 0;
    if (::MoveFileExA(from.c_str(), path.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      handle = openFile(path, FO_READWRITE | FO_EXCLUSIVE, error);
      return handle > 0 ? kErrNone : error;
    }
    const int rc = static_cast<int>(::GetLastError());
    ::DeleteFileA(from.c_str());
    if (handle > 0) {
      handle = openFile(path, mode, error);
      if (handle > 0) seekFile(handle, position, kSeekSet);
    }
    return rc ? rc : kErrGeneral;
  }

  bool fileInUse(const std::string& path) override {
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
  }

  int removeFile(const std::string& path) override {
    return ::DeleteFileA(path.c_str()) ? kErrNone : static_cast<int>(::GetLastError());
  }

  int renameFile(const std::string& from, const std::string& to) override {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)
               ? kErrNone
               : static_cast<int>(::GetLastError());
  }

  bool openFolderInFileManager(const std::string& folder) override {
    std::string program;
    {
      std::lock_guard lock(mutex_);
      program = fileManager_;
    }
    // One quoted argument; a quote cannot occur in a Windows path, but
    // backslashes before the closing quote would escape it: they are doubled.
    const auto quoted = [](const std::string& arg) {
      std::string out = "\"" + arg;
      for (std::size_t n = arg.size(); n > 0 && arg[n - 1] == '\\'; --n) out += '\\';
      return out + "\"";
    };
    std::string command = quoted(program);
    if (!folder.empty()) command += " " + quoted(folder);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi))
      return false;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
  }

  void setFileManagerProgram(std::string program) override {
    std::lock_guard lock(mutex_);
    fileManager_ = std::move(program);
  }

  int makeFolder(const std::string& path) override {
    return ::CreateDirectoryA(path.c_str(), nullptr) ? kErrNone : static_cast<int>(::GetLastError());
  }

  std::string tempFolder() override {
    char dir[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathA(MAX_PATH + 1, dir);
    std::string out = n > 0 && n <= MAX_PATH ? std::string(dir, n) : std::string(".");
    if (out.back() != '\\' && out.back() != '/') out += '\\';
    return out;
  }

  std::string createTempFile() override {
    char name[MAX_PATH] = {};
    if (!::GetTempFileNameA(tempFolder().c_str(), "Q", 0, name)) return {};
    return name;
  }

 private:
  std::mutex mutex_;
  std::string fileManager_ = "explorer.exe";
};

}  // namespace

Services& services() {
  static WindowsServices instance;
  return instance;
}

}  // namespace kit::os
#endif
