#include "platform/core/FileShare.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kit::os {

ShareFacts shareFactsOf(int mode) {
  ShareFacts f;
  const int access = mode & 3;
  f.reads = access == FO_READ || access == FO_READWRITE;
  f.writes = access == FO_WRITE || access == FO_READWRITE;
  switch (mode & 0x70) {
    case FO_EXCLUSIVE: f.deniesRead = f.deniesWrite = true; break;
    case FO_DENYWRITE: f.deniesWrite = true; break;
    case FO_DENYREAD: f.deniesRead = true; break;
    default: break;  // FO_DENYNONE, FO_COMPAT
  }
  return f;
}

#ifdef _WIN32

unsigned long shareModeFor(const ShareFacts& f) {
  return (f.deniesRead ? 0 : FILE_SHARE_READ) | (f.deniesWrite ? 0 : FILE_SHARE_WRITE);
}

#else

namespace {

bool none(const ShareFacts& f) { return f == ShareFacts{}; }

// flock() until it answers; 0 or its errno.
int flockNb(int fd, int op) {
  while (::flock(fd, op | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The whole-file flock an open holds beside its OFD locks, for the programs
// that share by flock alone: never a conflict that the facts do not make
// already (only an open that denies both conflicts with every other open).
int xbaseFlock(const ShareFacts& f) {
  if (none(f)) return LOCK_UN;
  return f.deniesRead && f.deniesWrite ? LOCK_EX : LOCK_SH;
}

// The flock that is all there is where OFD locks are missing.
int onlyFlock(const ShareFacts& f) {
  if (none(f)) return LOCK_UN;
  return f.deniesRead || f.deniesWrite ? LOCK_EX : LOCK_SH;
}

// Moves fd's flock from op `from` to op `to`; kErrSharingViolation when
// someone else's conflicts. Any other failure means the file system keeps no
// such locks. (Linux converts a flock by dropping the old one first: after
// a failed move fd may have none, and takes the old one again.)
int flockMove(int fd, int from, int to) {
  if (from == to) return kErrNone;
  const int rc = flockNb(fd, to);
  if (rc != EWOULDBLOCK && rc != EAGAIN) return kErrNone;
  if (from != LOCK_UN) flockNb(fd, from);
  return kErrSharingViolation;
}

bool flockHeld(int fd) {
  const int rc = flockNb(fd, LOCK_EX);
  if (rc == 0) ::flock(fd, LOCK_UN);
  return rc == EWOULDBLOCK || rc == EAGAIN;
}

#ifdef F_OFD_SETLK
enum LockByte : int { kReads = 0, kWrites = 1, kDeniesRead = 2, kDeniesWrite = 3 };
constexpr off_t kLockBase = off_t(1) << 62;

bool wants(const ShareFacts& f, int byte) {
  switch (byte) {
    case kReads: return f.reads;
    case kWrites: return f.writes;
    case kDeniesRead: return f.deniesRead;
    default: return f.deniesWrite;
  }
}

void setByte(int fd, int byte, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  // A file system without locks leaves the file unshared; nothing better to do.
  (void)::fcntl(fd, F_OFD_SETLK, &fl);
}

// Whether a description other than fd's holds any of the bytes [first, first+count).
bool othersHold(int fd, int first, int count) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + first;
  fl.l_len = count;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

bool conflicts(int fd, const ShareFacts& f) {
  return (f.reads && othersHold(fd, kDeniesRead, 1)) ||
         (f.writes && othersHold(fd, kDeniesWrite, 1)) ||
         (f.deniesRead && othersHold(fd, kReads, 1)) ||
         (f.deniesWrite && othersHold(fd, kWrites, 1));
}

// Moves fd's locks from `from` to `to`: takes the new ones first, so the
// description is never without its old locks while it checks.
int ofdMove(int fd, const ShareFacts& from, const ShareFacts& to) {
  for (int b = 0; b < 4; ++b)
    if (wants(to, b) && !wants(from, b)) setByte(fd, b, F_RDLCK);
  if (conflicts(fd, to)) {
    for (int b = 0; b < 4; ++b)
      if (wants(to, b) && !wants(from, b)) setByte(fd, b, F_UNLCK);
    return kErrSharingViolation;
  }
  for (int b = 0; b < 4; ++b)
    if (wants(from, b) && !wants(to, b)) setByte(fd, b, F_UNLCK);
  return kErrNone;
}

// Undoes a move from `from` to `to`: fd holds the locks of `from` again,
// taken without looking at anyone else's.
void ofdUndo(int fd, const ShareFacts& from, const ShareFacts& to) {
  for (int b = 0; b < 4; ++b) {
    if (wants(from, b) && !wants(to, b)) setByte(fd, b, F_RDLCK);
    if (wants(to, b) && !wants(from, b)) setByte(fd, b, F_UNLCK);
  }
}

// Whether the file's file system takes OFD locks; some network file systems
// do not, and then every program on that share falls back to flock alike.
bool ofdWorks(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase;
  fl.l_len = 4;
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
}
#endif

}  // namespace

int setShare(int fd, const ShareFacts& from, const ShareFacts& to) {
#ifdef F_OFD_SETLK
  if (ofdWorks(fd)) {
    if (const int rc = ofdMove(fd, from, to); rc != kErrNone) return rc;
    if (const int rc = flockMove(fd, xbaseFlock(from), xbaseFlock(to)); rc != kErrNone) {
      ofdUndo(fd, from, to);
      return rc;
    }
    return kErrNone;
  }
#endif
  return flockMove(fd, onlyFlock(from), onlyFlock(to));
}

bool othersShare(int fd) {
#ifdef F_OFD_SETLK
  if (ofdWorks(fd)) return othersHold(fd, 0, 4);
#endif
  return flockHeld(fd);
}

#endif  // !_WIN32

}  // namespace kit::os
