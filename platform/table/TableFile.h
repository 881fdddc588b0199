// Files of a table (DBF, CDX, FPT) as the engine reads them: by offset, never
// whole. One interface, two implementations: a real file opened read-only
// with the xBase sharing protocol (TableFile_posix.cpp, TableFile_win.cpp),
// and bytes in memory (tests and the fuzzers).
//
// Sharing protocol:
// - an open shares the file through the one sharing layer of every program
//   here (platform/core/FileShare.h): a shared open reads and denies
//   nothing, an exclusive open reads and denies reading and writing. A
//   conflict is an open failure, never a wait, so exclusive maintenance and
//   running readers exclude each other, whichever of the engine, the table
//   writer or kit::os opened the file. On POSIX that also holds the
//   whole-file flock other xBase programs share by (LOCK_SH shared, LOCK_EX
//   exclusive); on Windows it is the open's share mode;
// - while walking an index a reader holds a read lock on byte
//   kIndexLockByte (0x7FFFFFFE) of the CDX; a writer holds a write lock on
//   that byte while it changes the index.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/table/CdxFormat.h"  // kIndexLockByte

namespace kit::os {
struct ShareFacts;
}

namespace kit::table {

// What identifies one state of a file's contents: when any of it changes,
// the file may have been written.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;
  std::int64_t ctimeNs = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class RandomAccessFile {
 public:
  virtual ~RandomAccessFile() = default;
  // The path it was opened from (used in error texts).
  virtual const std::string& name() const = 0;
  // Reads up to n bytes at offset; fewer only at the end of the file.
  // Raises EG_READ on an I/O error.
  virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n) const = 0;
  // The current size and change times. Raises EG_READ.
  virtual FileStamp stamp() const = 0;
  // Takes the index read lock, waiting at most waitMs; false when a writer
  // kept it that long.
  virtual bool lockIndexRead(int waitMs) = 0;
  virtual void unlockIndexRead() = 0;
  // Whether other programs may change the file while we read it (a second
  // reading can then tell a half-written page from a damaged one).
  virtual bool live() const { return true; }
  // Whether name() still names this very file. False once a copy was renamed
  // over it, or it was removed or moved away (with its folder, say): the
  // handle then reads a file nobody writes any more. One look at the path;
  // never raises.
  virtual bool stillAtPath() const { return true; }
};

enum class ShareMode { Shared, Exclusive };

// What an open in that mode does and denies: it reads; exclusive, it denies
// reading and writing to every other open.
os::ShareFacts shareFactsOf(ShareMode mode);

// Opens a file read-only with the sharing protocol. Raises EG_OPEN (missing
// file, no permission, or a conflicting open by another program; OSCODE is
// the system's error number).
std::unique_ptr<RandomAccessFile> openTableFile(const std::string& path, ShareMode mode);

// A read-only file made of these bytes (its lock is always free).
std::unique_ptr<RandomAccessFile> memoryFile(std::string name, std::string bytes);

// The existing file that `path` names when letter case is not significant
// (each component of the path is matched without regard to case when the
// exact spelling does not exist); nullopt when there is none.
std::optional<std::string> findFileNoCase(const std::string& path);

// Wall-clock time in nanoseconds, comparable with FileStamp times.
std::int64_t wallClockNs();

}  // namespace kit::table
