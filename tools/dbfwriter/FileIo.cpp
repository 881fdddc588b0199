#include "tools/dbfwriter/FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/dbfwriter/DbfTypes.h"
#include "platform/core/Error.h"

namespace dbfw {

namespace {
[[noreturn]] void ioFail(const std::string& what, const std::string& path, int gen) {
  const int err = errno;
  kit::Error e(what + ": " + std::strerror(err), path, gen, err);
  e.SUBCODE = 9001;
  kit::raise(std::move(e));
}
}  // namespace

File File::open(const std::string& path, bool create) {
  File f;
  f.path_ = path;
  f.fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
  if (f.fd_ < 0) ioFail(create ? "cannot create" : "cannot open", path, create ? kit::EG_CREATE : kit::EG_OPEN);
  return f;
}

File::~File() { close(); }

File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void File::shareLock(bool exclusive) {
  while (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      kit::Error e(exclusive ? "file is in use by another program" : "file is held exclusively by another program",
                   path_, kit::EG_SHARED, EWOULDBLOCK);
      e.SUBCODE = 9002;
      kit::raise(std::move(e));
    }
    ioFail("cannot lock", path_, kit::EG_LOCK);
  }
}

void File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ioFail("write error", path_, kit::EG_WRITE);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

std::size_t File::readSome(std::uint64_t offset, void* data, std::size_t size) const {
  char* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ioFail("read error", path_, kit::EG_READ);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void File::readAt(std::uint64_t offset, void* data, std::size_t size) const {
  if (readSome(offset, data, size) != size) {
    errno = 0;
    kit::Error e("file is shorter than its header says", path_, kit::EG_CORRUPTION);
    e.SUBCODE = 9003;
    kit::raise(std::move(e));
  }
}

std::uint64_t File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ioFail("cannot read the size", path_, kit::EG_READ);
  return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ioFail("cannot set the size", path_, kit::EG_WRITE);
}

IndexWriteLock::IndexWriteLock(const File& index) : fd_(index.fd()) {
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  lk.l_start = static_cast<off_t>(kIndexLockOffset);
  lk.l_len = 1;
  while (::fcntl(fd_, F_SETLKW, &lk) != 0) {
    if (errno == EINTR) continue;
    ioFail("cannot lock the index", index.path(), kit::EG_LOCK);
  }
}

IndexWriteLock::~IndexWriteLock() {
  struct flock lk {};
  lk.l_type = F_UNLCK;
  lk.l_whence = SEEK_SET;
  lk.l_start = static_cast<off_t>(kIndexLockOffset);
  lk.l_len = 1;
  ::fcntl(fd_, F_SETLK, &lk);
}

void BufferedWriter::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= (1u << 20)) flush();
}

void BufferedWriter::flush() {
  if (buffer_.empty()) return;
  file_.writeAt(offset_, buffer_);
  offset_ += buffer_.size();
  buffer_.clear();
}

std::string companionPath(const std::string& dbfPath, std::string_view lowerExt) {
  const std::filesystem::path p(dbfPath);
  const std::string ext = p.extension().string();
  bool upperCase = !ext.empty();
  for (char c : ext)
    if (c >= 'a' && c <= 'z') upperCase = false;
  std::string e(lowerExt);
  if (upperCase) e = kit::upper(e);
  std::filesystem::path out = p;
  out.replace_extension(e);
  return out.string();
}

std::string dbfPathFor(const std::string& table) {
  const std::filesystem::path p(table);
  if (p.has_extension()) return table;
  return table + ".dbf";
}

}  // namespace dbfw
