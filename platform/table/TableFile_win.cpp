// Windows side of the table files: share modes for the open's sharing mode
// (FileShare.h) and LockFileEx on the index's lock byte (the same byte other
// xBase programs use).
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/core/FileShare.h"
#include "platform/core/Os.h"
#include "platform/table/TableError.h"
#include "platform/table/TableFile.h"

namespace kit::table {

namespace {

class WinFile final : public RandomAccessFile {
 public:
  WinFile(std::string path, HANDLE h) : path_(std::move(path)), h_(h), id_(fileId(h)) {}
  ~WinFile() override {
    if (locked_) unlockIndexRead();
    CloseHandle(h_);
  }
  const std::string& name() const override { return path_; }

  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      OVERLAPPED ov = {};
      const std::uint64_t at = offset + done;
      ov.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      ov.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, 1u << 30));
      if (!ReadFile(h_, out + done, want, &got, &ov)) {
        const DWORD err = GetLastError();
        if (err == ERROR_HANDLE_EOF) break;
        failRead(path_, static_cast<int>(err));
      }
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  FileStamp stamp() const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h_, &info)) failRead(path_, static_cast<int>(GetLastError()));
    FileStamp s;
    s.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t w =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime;
    s.mtimeNs = static_cast<std::int64_t>((w - 116444736000000000ull) * 100);
    s.ctimeNs = s.mtimeNs;
    s.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return s;
  }

  bool lockIndexRead(int waitMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::microseconds(50);
    for (;;) {
      OVERLAPPED ov = {};
      ov.Offset = static_cast<DWORD>(kIndexLockByte);
      if (LockFileEx(h_, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
        locked_ = true;
        return true;
      }
      if (GetLastError() != ERROR_LOCK_VIOLATION) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(2)) pause *= 2;
    }
  }

  void unlockIndexRead() override {
    if (!locked_) return;
    OVERLAPPED ov = {};
    ov.Offset = static_cast<DWORD>(kIndexLockByte);
    UnlockFileEx(h_, 0, 1, 0, &ov);
    locked_ = false;
  }

  // The path is opened for no access at all, so the look conflicts with no
  // program's sharing mode. (Our own open refuses to be renamed over, so this
  // mostly sees a file removed by a program that could.)
  bool stillAtPath() const override {
    HANDLE h = CreateFileA(os::nativeName(path_).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FileId other = fileId(h);
    CloseHandle(h);
    return !id_.known || !other.known || other == id_;  // unknown: only that it is there
  }

 private:
  struct FileId {
    bool known = false;
    DWORD volume = 0, high = 0, low = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
  };
  static FileId fileId(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return {};
    return {true, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  }

  std::string path_;
  HANDLE h_;
  FileId id_;
  bool locked_ = false;
};

}  // namespace

std::unique_ptr<RandomAccessFile> openTableFile(const std::string& path, ShareMode mode) {
  const DWORD share = os::shareModeFor(shareFactsOf(mode));
  HANDLE h = CreateFileA(os::nativeName(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    failOpen(path,
             err == ERROR_SHARING_VIOLATION                               ? "in use by another program"
             : err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? "file not found"
                                                                          : "cannot be opened",
             static_cast<int>(err));
  }
  return std::make_unique<WinFile>(path, h);
}

std::int64_t wallClockNs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const std::uint64_t w = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<std::int64_t>((w - 116444736000000000ull) * 100);
}

std::optional<std::string> findFileNoCase(const std::string& path) {
  // Windows file names ignore case already.
  if (GetFileAttributesA(os::nativeName(path).c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return path;
}

}  // namespace kit::table

#endif  // _WIN32
