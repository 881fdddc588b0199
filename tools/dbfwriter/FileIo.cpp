/*
 * Wraps a read-write file descriptor for the DBF writer with positioned reads and writes that loop
 * until every byte is moved, plus size and truncation. It also takes a whole-file share mode
 * through kit::os::setShare and a one-byte write lock on the index lock byte, held for an
 * IndexWriteLock's lifetime. Every failure becomes a kit::Error raised through ioFail, carrying
 * the path, a general code and errno. On Windows the C run time descriptor is turned into its
 * system handle so offsets go through OVERLAPPED rather than a shared file position.
 * BufferedWriter sits on top of File, gathering sequential bytes and writing them with writeAt at
 * a running offset.
 */
#include "tools/dbfwriter/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
// Windows: the C run time's descriptors over the system's handles; reads and
// writes at an offset and the index lock go to the handle.
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/core/Error.h"
#include "platform/table/CdxFormat.h"
#include "tools/dbfwriter/DbfTypes.h"

namespace dbfw {

namespace {
#ifdef _WIN32
// The system handle behind a C run time descriptor; it stays valid only while fd stays open.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Splits a 64-bit offset into the two halves OVERLAPPED holds, e.g. 0x100000010 gives Offset 0x10
// and OffsetHigh 1; passing it to ReadFile, WriteFile or LockFileEx makes the call act at that
// offset instead of the file pointer.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}
#endif

// errno is captured first, before building strings can change it, so the caller's failing call
// must be the last thing to set it; the Windows paths set errno by hand because their calls report
// through GetLastError.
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
#ifdef _WIN32
  // _O_BINARY keeps CR/LF bytes unchanged, and _O_NOINHERIT, like O_CLOEXEC below, keeps child
  // processes from holding the descriptor and with it the file's sharing.
  f.fd_ = ::_open(path.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT | (create ? _O_CREAT : 0),
                  _S_IREAD | _S_IWRITE);
#else
  f.fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
#endif
  // A negative descriptor is the only failure sign; the general code tells a failed create from a
  // failed open.
  if (f.fd_ < 0) ioFail(create ? "cannot create" : "cannot open", path, create ? kit::EG_CREATE : kit::EG_OPEN);
  return f;
}

File::~File() { close(); }

// The moved-from File gets fd -1 so its destructor closes nothing; the recorded share facts travel
// with the descriptor they belong to.
File::File(File&& o) noexcept : fd_(o.fd_), path_(std::move(o.path_)), share_(o.share_) {
  o.fd_ = -1;
  o.share_ = {};
}

File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    // The current descriptor is closed first so assigning over an open File does not leak it;
    // self-assignment is skipped because close would drop the very descriptor being kept.
    close();
    fd_ = o.fd_;
    path_ = std::move(o.path_);
    share_ = o.share_;
    o.fd_ = -1;
    o.share_ = {};
  }
  return *this;
}

void File::close() {
#ifdef _WIN32
  if (fd_ >= 0) ::_close(fd_);
#else
  if (fd_ >= 0) ::close(fd_);  // drops its sharing too
#endif
  // Reset even when nothing was open, so close may be called repeatedly, including once more from
  // the destructor.
  fd_ = -1;
  share_ = {};
}

void File::shareLock(bool exclusive) {
#ifdef _WIN32
  // A Windows open's sharing is fixed when it opens, and ours shares all:
  // the writer takes no whole-file lock there.
  (void)exclusive;
#else
  // The writer always reads and writes; exclusive additionally denies both to every other open.
  const kit::os::ShareFacts want{.reads = true, .writes = true, .deniesRead = exclusive, .deniesWrite = exclusive};
  // setShare is given the facts already held and the ones wanted, so one descriptor can move
  // between shared and exclusive; share_ changes only after success, so a failed call leaves the
  // old mode recorded.
  if (kit::os::setShare(fd_, share_, want) != kit::os::kErrNone) {
    kit::Error e(exclusive ? "file is in use by another program" : "file is held exclusively by another program",
                 path_, kit::EG_SHARED, EWOULDBLOCK);
    e.SUBCODE = 9002;
    kit::raise(std::move(e));
  }
  share_ = want;
#endif
}

void File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
#ifdef _WIN32
  while (size > 0) {
    OVERLAPPED ov = at(offset);
    DWORD n = 0;
    // Each call is capped at 1 GB so the count fits the DWORD WriteFile takes; a 3 GB buffer goes
    // out in at least three calls.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    // A successful call that wrote zero bytes is also treated as a failure, since the loop would
    // otherwise spin without progress.
    if (!::WriteFile(handleOf(fd_), p, want, &n, &ov) || n == 0) {
      errno = EIO;
      ioFail("write error", path_, kit::EG_WRITE);
    }
    p += n;
    size -= n;
    offset += n;
  }
#else
  while (size > 0) {
    // pwrite may write fewer bytes than asked; pointer, remaining size and offset advance by what
    // was written and the loop goes on, while EINTR retries the same chunk.
    const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ioFail("write error", path_, kit::EG_WRITE);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
#endif
}

std::size_t File::readSome(std::uint64_t offset, void* data, std::size_t size) const {
  char* p = static_cast<char*>(data);
  std::size_t done = 0;
#ifdef _WIN32
  while (done < size) {
    OVERLAPPED ov = at(offset + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    if (!::ReadFile(handleOf(fd_), p + done, want, &n, &ov)) {
      // ReadFile at or past the end reports ERROR_HANDLE_EOF, which ends the read short instead of
      // failing.
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      errno = EIO;
      ioFail("read error", path_, kit::EG_READ);
    }
    if (n == 0) break;
    done += n;
  }
#else
  while (done < size) {
    const ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ioFail("read error", path_, kit::EG_READ);
    }
    // Zero bytes means end of file: the count so far is returned and may be less than size, down
    // to 0 for an empty file.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
#endif
  return done;
}

void File::readAt(std::uint64_t offset, void* data, std::size_t size) const {
  // Any shortfall, an empty file included, becomes a corruption error rather than an I/O error.
  if (readSome(offset, data, size) != size) {
    errno = 0;
    kit::Error e("file is shorter than its header says", path_, kit::EG_CORRUPTION);
    e.SUBCODE = 9003;
    kit::raise(std::move(e));
  }
}

std::uint64_t File::size() const {
#ifdef _WIN32
  const long long n = ::_filelengthi64(fd_);
  if (n < 0) ioFail("cannot read the size", path_, kit::EG_READ);
  return static_cast<std::uint64_t>(n);
#else
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ioFail("cannot read the size", path_, kit::EG_READ);
  return static_cast<std::uint64_t>(st.st_size);
#endif
}

void File::truncate(std::uint64_t size) {
#ifdef _WIN32
  // Both branches set the length to exactly size bytes, cutting off the tail or extending with
  // zero bytes.
  if (::_chsize_s(fd_, static_cast<long long>(size)) != 0)
#else
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
#endif
    ioFail("cannot set the size", path_, kit::EG_WRITE);
}

// Only the descriptor is kept, not the File, so the File must stay open for the lock's lifetime;
// with fcntl locks any close of that file by this process also drops the lock.
IndexWriteLock::IndexWriteLock(const File& index) : fd_(index.fd()) {
#ifdef _WIN32
  // The same byte, with LockFileEx; waits for other writers and readers.
  OVERLAPPED ov = at(kit::table::kIndexLockByte);
  // Without LOCKFILE_FAIL_IMMEDIATELY the call blocks until the byte is free; errno is set by hand
  // because ioFail reports it.
  if (!::LockFileEx(handleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &ov)) {
    errno = EACCES;
    ioFail("cannot lock the index", index.path(), kit::EG_LOCK);
  }
#else
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  lk.l_start = static_cast<off_t>(kit::table::kIndexLockByte);
  lk.l_len = 1;
  // F_SETLKW blocks until the byte is free; a signal interrupts the wait with EINTR and the wait
  // starts again.
  while (::fcntl(fd_, F_SETLKW, &lk) != 0) {
    if (errno == EINTR) continue;
    ioFail("cannot lock the index", index.path(), kit::EG_LOCK);
  }
#endif
}

// The unlock result is not checked, since a destructor has no way to report it.
IndexWriteLock::~IndexWriteLock() {
#ifdef _WIN32
  OVERLAPPED ov = at(kit::table::kIndexLockByte);
  ::UnlockFileEx(handleOf(fd_), 0, 1, 0, &ov);
#else
  struct flock lk {};
  lk.l_type = F_UNLCK;
  lk.l_whence = SEEK_SET;
  lk.l_start = static_cast<off_t>(kit::table::kIndexLockByte);
  lk.l_len = 1;
  ::fcntl(fd_, F_SETLK, &lk);
#endif
}

void BufferedWriter::write(std::string_view bytes) {
  buffer_.append(bytes);
  // Flushes once the buffer reaches 1 MB, so it grows to at most 1 MB plus one write; smaller
  // tails stay in memory until the owner calls flush.
  if (buffer_.size() >= (1u << 20)) flush();
}

void BufferedWriter::flush() {
  if (buffer_.empty()) return;
  // Writes at offset_, the file position just past everything already flushed, so position() stays
  // the end of all bytes written so far.
  file_.writeAt(offset_, buffer_);
  offset_ += buffer_.size();
  buffer_.clear();
}

std::string companionPath(const std::string& dbfPath, std::string_view lowerExt) {
  const std::filesystem::path p(dbfPath);
  const std::string ext = p.extension().string();
  // An extension counts as upper case when it has no lower-case ASCII letter: ".DBF" gives ".CDX",
  // ".Dbf" gives ".cdx", and a missing extension gives the lower-case one.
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
  // Any extension is kept as given, so "data.txt" stays as is; only a bare name such as "Articulo"
  // becomes "Articulo.dbf".
  if (p.has_extension()) return table;
  return table + ".dbf";
}

}  // namespace dbfw
