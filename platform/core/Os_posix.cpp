#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <net/if.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/FileShare.h"
#include "platform/core/Os.h"

extern char** environ;

namespace kit::os {
namespace {

// A missing name: the file alone, or its folder too (as Windows tells them).
int notFound(const std::string& native) {
  std::string folder = native;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  const std::size_t cut = folder.rfind('/');
  folder = cut == std::string::npos ? "." : cut == 0 ? "/" : folder.substr(0, cut);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kErrFileNotFound
                                                                  : kErrPathNotFound;
}

// The Windows code of an errno; `native` is the name the failed call had.
int fromErrno(int e, const std::string& native) {
  switch (e) {
    case 0: return kErrNone;
    case ENOENT: return notFound(native);
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kErrAccessDenied;
    case EMFILE:
    case ENFILE: return kErrTooManyOpen;
    case EBADF: return kErrInvalidHandle;
    case EEXIST:
    case ENOTEMPTY: return kErrAlreadyExists;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EAGAIN: return kErrSharingViolation;
    default: return kErrGeneral;
  }
}

// A descriptor that is never 0, so that every open handle is above 0.
int aboveZero(int fd) {
  if (fd != 0) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

struct OpenFile {
  int lockFd;  // the descriptor that carries the sharing locks
  int mode;
};

class PosixServices final : public Services {
 public:
  void debugOutput(std::string_view text) override {
    const std::string shown = terminalText(text);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  std::string networkUserName() override {
    if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
    if (const char* login = getlogin()) return login;
    return {};
  }

  std::string hostAddress() override {
    // The host's own name first, as the Windows resolver would answer it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      addrinfo* res = nullptr;
      if (getaddrinfo(host, nullptr, &hints, &res) == 0 && res) {
        char buf[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
        inet_ntop(AF_INET, &sin->sin_addr, buf, sizeof buf);
        freeaddrinfo(res);
        if (std::string(buf) != "127.0.1.1") return buf;
      }
    }
    // Else the first up, non-loopback IPv4 interface, then loopback.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string first, loopback;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
      char buf[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, buf,
                sizeof buf);
      if (i->ifa_flags & IFF_LOOPBACK) {
        if (loopback.empty()) loopback = buf;
      } else if (first.empty()) {
        first = buf;
      }
    }
    freeifaddrs(list);
    return first.empty() ? loopback : first;
  }

  DiskSpace diskSpace(const std::string& path) override {
    DiskSpace d;
    struct statvfs st {};
    if (statvfs(nativeName(path).c_str(), &st) != 0) return d;
    d.ok = true;
    const std::uint64_t unit = st.f_frsize ? st.f_frsize : st.f_bsize;
    d.freeBytes = static_cast<std::uint64_t>(st.f_bavail) * unit;
    d.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * unit;
    d.bytesPerSector = 512;
    d.sectorsPerCluster = static_cast<std::uint32_t>(unit / 512 ? unit / 512 : 1);
    d.freeClusters = st.f_bavail;
    d.totalClusters = st.f_blocks;
    return d;
  }

  FileHandle openFile(const std::string& path, int mode, int& error) override {
    const int access = mode & 3;
    if (access == 3) {
      error = kErrInvalidAccess;
      return -1;
    }
    const int flags = O_CLOEXEC | (access == FO_WRITE       ? O_WRONLY
                                   : access == FO_READWRITE ? O_RDWR
                                                            : O_RDONLY);
    const std::string native = nativeName(path);
    int fd = aboveZero(::open(native.c_str(), flags));
    if (fd < 0) {
      error = fromErrno(errno, native);
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      error = kErrAccessDenied;
      return -1;
    }
    // Shared locks need a readable descriptor: a write-only open carries its
    // locks on a second, read-only description of the same file.
    int lockFd = fd;
    if (access == FO_WRITE) {
      lockFd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
      struct stat other {};
      if (lockFd >= 0 &&
          (::fstat(lockFd, &other) != 0 || other.st_ino != st.st_ino || other.st_dev != st.st_dev)) {
        ::close(lockFd);
        lockFd = -1;
      }
    }
    if (lockFd >= 0) {
      if (const int rc = setShare(lockFd, ShareFacts{}, shareFactsOf(mode)); rc != kErrNone) {
        if (lockFd != fd) ::close(lockFd);
        ::close(fd);
        error = rc;
        return -1;
      }
    }
    remember(fd, OpenFile{lockFd, mode});
    error = kErrNone;
    return fd;
  }

  FileHandle createFile(const std::string& path, int attributes, int& error) override {
    const mode_t perm = (attributes & 1) ? 0444 : 0666;
    const std::string native = nativeName(path);
    int fd = aboveZero(::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, perm));
    if (fd < 0) {
      error = fromErrno(errno, native);
      return -1;
    }
    const int mode = FO_READWRITE | FO_EXCLUSIVE;
    // The lock first: a file someone holds is never emptied.
    if (const int rc = setShare(fd, ShareFacts{}, shareFactsOf(mode)); rc != kErrNone) {
      ::close(fd);
      error = rc;
      return -1;
    }
    if (::ftruncate(fd, 0) != 0) {
      error = fromErrno(errno, native);
      ::close(fd);
      return -1;
    }
    remember(fd, OpenFile{fd, mode});
    error = kErrNone;
    return fd;
  }

  bool closeFile(FileHandle h) override {
    OpenFile entry{};
    {
      std::lock_guard lock(mutex_);
      const auto it = open_.find(static_cast<int>(h));
      if (h <= 0 || it == open_.end()) return false;
      entry = it->second;
      open_.erase(it);
    }
    const int fd = static_cast<int>(h);
    if (entry.lockFd >= 0 && entry.lockFd != fd) ::close(entry.lockFd);
    return ::close(fd) == 0;
  }

  std::int64_t readFile(FileHandle h, void* buffer, std::size_t count) override {
    if (h <= 0) return -1;
    std::size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
      const ssize_t n = ::read(static_cast<int>(h), out + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return done ? static_cast<std::int64_t>(done) : -1;
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
  }

  std::int64_t writeFile(FileHandle h, const void* buffer, std::size_t count) override {
    if (h <= 0) return -1;
    std::size_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
      const ssize_t n = ::write(static_cast<int>(h), in + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return done ? static_cast<std::int64_t>(done) : -1;
      done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(done);
  }

  std::int64_t seekFile(FileHandle h, std::int64_t offset, SeekOrigin origin) override {
    if (h <= 0) return -1;
    const int whence = origin == kSeekCur ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
    return ::lseek(static_cast<int>(h), static_cast<off_t>(offset), whence);
  }

  bool syncFile(FileHandle h) override { return h > 0 && ::fsync(static_cast<int>(h)) == 0; }

  int replaceOpenFile(FileHandle& handle, int mode, const std::string& path,
                      FileHandle fromHandle, const std::string& from) override {
    // Taken with no sharing while renaming: no other handle goes on reading
    // a file that is no longer there, and a session hold is never orphaned.
    const bool held = handle > 0;
    int rc = held ? changeShareMode(handle, (mode & 3) | FO_EXCLUSIVE) : kErrNone;
    if (rc == kErrNone) {
      rc = renameFile(from, path);
      if (rc != kErrNone && held) changeShareMode(handle, mode);
    }
    if (rc != kErrNone) {
      closeFile(fromHandle);
      removeFile(from);
      return rc;
    }
    if (held) closeFile(handle);
    handle = fromHandle;
    return kErrNone;
  }

 private:
  // Gives an open handle another sharing mode (its access stays); fails with
  // kErrSharingViolation, keeping the old mode, when other handles conflict.
  int changeShareMode(FileHandle h, int mode) {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(static_cast<int>(h));
    if (h <= 0 || it == open_.end()) return kErrInvalidHandle;
    OpenFile& entry = it->second;
    const int newMode = (entry.mode & 3) | (mode & 0x70);
    if (entry.lockFd >= 0) {
      if (const int rc = setShare(entry.lockFd, shareFactsOf(entry.mode), shareFactsOf(newMode)); rc)
        return rc;
    }
    entry.mode = newMode;
    return kErrNone;
  }


 public:
  bool fileInUse(const std::string& path) override {
    const int fd = ::open(nativeName(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = othersShare(fd);
    ::close(fd);
    return held;
  }

  int removeFile(const std::string& path) override {
    // Windows refuses to delete a file that any handle has open; so do we,
    // or a kiosk's session hold would silently vanish with its file name.
    if (fileInUse(path)) return kErrSharingViolation;
    const std::string native = nativeName(path);
    return ::unlink(native.c_str()) == 0 ? kErrNone : fromErrno(errno, native);
  }

  int renameFile(const std::string& from, const std::string& to) override {
    const std::string nativeFrom = nativeName(from);
    return ::rename(nativeFrom.c_str(), nativeName(to).c_str()) == 0 ? kErrNone
                                                                      : fromErrno(errno, nativeFrom);
  }

  bool openFolderInFileManager(const std::string& folder) override {
    std::string program;
    {
      std::lock_guard lock(mutex_);
      program = fileManager_;
    }
    std::string target = nativeName(folder);
    if (target.empty()) {
      // Moved in whole: assigning the literal trips g++ 12's -Wrestrict at -O3.
      const passwd* pw = getpwuid(geteuid());
      target = pw && pw->pw_dir && *pw->pw_dir ? std::string(pw->pw_dir) : std::string("/");
    }
    std::vector<char*> argv{program.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      return false;
    // Not waited for; a detached thread reaps it so it leaves no zombie.
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }

  void setFileManagerProgram(std::string program) override {
    std::lock_guard lock(mutex_);
    fileManager_ = std::move(program);
  }

  int makeFolder(const std::string& path) override {
    const std::string native = nativeName(path);
    if (::mkdir(native.c_str(), 0777) == 0) return kErrNone;
    // A missing folder above is a missing path, whatever the last name.
    return errno == ENOENT ? kErrPathNotFound : fromErrno(errno, native);
  }

  std::string tempFolder() override {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    std::optional<std::string> name;
    if (!ec) name = fromFsPath(dir);
    if (!name || name->empty()) name = ".";
    if (name->back() != '/') *name += '/';
    return *name;
  }

  std::string createTempFile() override {
    const std::string folder = tempFolder();
    std::string pattern = nativeName(folder) + "Q_XXXXXX.tmp";
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    // Only the random letters are new: the name is the folder's plus ASCII.
    return folder + pattern.substr(pattern.size() - 12);
  }

 private:
  void remember(int fd, OpenFile entry) {
    std::lock_guard lock(mutex_);
    open_[fd] = entry;
  }

  std::mutex mutex_;
  std::unordered_map<int, OpenFile> open_;
  std::string fileManager_ = "xdg-open";
};

}  // namespace

Services& services() {
  static PosixServices instance;
  return instance;
}

}  // namespace kit::os
#endif
