// POSIX side of the table files: pread, the sharing layer (FileShare.h) for
// the open's sharing mode and an fcntl lock on the index's lock byte.
#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/core/FileShare.h"
#include "platform/core/Os.h"
#include "platform/table/TableError.h"
#include "platform/table/TableFile.h"
#include "platform/core/Value.h"

namespace kit::table {

namespace {

class PosixFile final : public RandomAccessFile {
 public:
  PosixFile(std::string path, std::string native, int fd, const struct stat& st)
      : path_(std::move(path)), native_(std::move(native)), fd_(fd), device_(st.st_dev), inode_(st.st_ino) {}
  ~PosixFile() override {
    if (locked_) unlockIndexRead();
    ::close(fd_);  // releases the sharing locks too
  }

  const std::string& name() const override { return path_; }

  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const override {
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
      const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        failRead(path_, errno);
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    return done;
  }

  FileStamp stamp() const override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) failRead(path_, errno);
    FileStamp s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
  }

  bool lockIndexRead(int waitMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::microseconds(50);
    for (;;) {
      const int r = setLock(F_RDLCK);
      if (r == 0) {
        locked_ = true;
        return true;
      }
      if (r != EAGAIN && r != EACCES && r != EINTR) {
        // The file system keeps no byte locks (ENOLCK, EOPNOTSUPP ...):
        // nothing to wait for.
        return true;
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(2)) pause *= 2;
    }
  }

  void unlockIndexRead() override {
    if (!locked_) return;
    setLock(F_UNLCK);
    locked_ = false;
  }

  bool stillAtPath() const override {
    struct stat st;
    return ::stat(native_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
  }

 private:
  // 0 or the errno of the failed attempt. Open-file-description locks where
  // the system has them (they belong to this open, not to the whole process,
  // so closing another handle of the same file keeps them); they conflict
  // with the classic record locks other programs take.
  int setLock(short type) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kIndexLockByte);
    fl.l_len = 1;
#ifdef F_OFD_SETLK
    if (useOfd_) {
      if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return 0;
      if (errno != EINVAL) return errno;
      useOfd_ = false;  // an older kernel: classic locks
    }
#endif
    if (::fcntl(fd_, F_SETLK, &fl) == 0) return 0;
    return errno;
  }

  std::string path_;
  std::string native_;  // path_ as the file system spells it
  int fd_;
  dev_t device_;
  ino_t inode_;
  bool locked_ = false;
  bool useOfd_ = true;
};

}  // namespace

std::unique_ptr<RandomAccessFile> openTableFile(const std::string& path, ShareMode mode) {
  std::string native = os::nativeName(path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) failOpen(path, errno == ENOENT ? "file not found" : "cannot be opened", errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    failOpen(path, "cannot be opened", err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    failOpen(path, "not a file", EISDIR);
  }
  if (os::setShare(fd, os::ShareFacts{}, shareFactsOf(mode)) != os::kErrNone) {
    ::close(fd);
    failOpen(path, mode == ShareMode::Exclusive ? "in use by another program"
                                                : "opened exclusively by another program",
             EWOULDBLOCK);
  }
  return std::make_unique<PosixFile>(path, std::move(native), fd, st);
}

std::int64_t wallClockNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(os::nativeName(p).c_str(), &st) == 0;
}

// The entry of `dir` spelled like `name` without regard to case.
std::optional<std::string> matchInFolder(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : os::nativeName(dir).c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* e = ::readdir(d)) {
    // A name Windows-1252 cannot write is no spelling of ours.
    const std::optional<std::string> entry = os::programName(std::string_view(e->d_name));
    if (entry && equalsNoCase(name, *entry)) {
      found = *entry;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::optional<std::string> findFileNoCase(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty()) return std::nullopt;
  if (exists(p)) return p;

  std::string built = p[0] == '/' ? "/" : "";
  std::size_t pos = p[0] == '/' ? 1 : 0;
  while (pos <= p.size()) {
    std::size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    const std::string part = p.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty() || part == ".") continue;
    std::string candidate = built + part;
    if (part != ".." && !exists(candidate)) {
      const auto match = matchInFolder(built.empty() ? "." : built, part);
      if (!match) return std::nullopt;
      candidate = built + *match;
    }
    built = candidate;
    if (next < p.size()) built += '/';
  }
  if (built.empty() || !exists(built)) return std::nullopt;
  return built;
}

}  // namespace kit::table

#endif  // !_WIN32
