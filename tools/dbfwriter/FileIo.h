// Files as the writer shares them with the engine, kit::os and other xBase
// programs: the share mode of the whole file through the one sharing layer
// (platform/core/FileShare.h; on POSIX its locks, with the whole-file flock()
// other xBase programs share by), and on a compound index a write lock on
// its lock byte (kit::table::kIndexLockByte) while changing it: fcntl() on
// POSIX, LockFileEx on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/FileShare.h"

namespace dbfw {

class File {
 public:
  File() = default;
  // Opens (create: creating) for reading and writing; raises kit::Error.
  static File open(const std::string& path, bool create);
  ~File();
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Shares the file as a writer (reading and writing) that denies others
  // nothing or, exclusive, reading and writing; without waiting. Raises
  // kit::Error (EG_SHARED) when another open, of any program, conflicts.
  // Windows: the writer's opens share everything; nothing to do.
  void shareLock(bool exclusive);

  void writeAt(std::uint64_t offset, const void* data, std::size_t size);
  void writeAt(std::uint64_t offset, std::string_view bytes) { writeAt(offset, bytes.data(), bytes.size()); }
  // Reads exactly size bytes; raises on a short read.
  void readAt(std::uint64_t offset, void* data, std::size_t size) const;
  // Reads up to size bytes; answers the count read.
  std::size_t readSome(std::uint64_t offset, void* data, std::size_t size) const;
  std::uint64_t size() const;
  void truncate(std::uint64_t size);
  void close();

 private:
  int fd_ = -1;
  std::string path_;
  kit::os::ShareFacts share_;  // what shareLock took
};

// The index byte lock (F_SETLKW, F_WRLCK on kIndexLockByte): waits for other
// writers and for readers.
class IndexWriteLock {
 public:
  explicit IndexWriteLock(const File& index);
  ~IndexWriteLock();
  IndexWriteLock(const IndexWriteLock&) = delete;
  IndexWriteLock& operator=(const IndexWriteLock&) = delete;

 private:
  int fd_;
};

// Sequential writes gathered into large chunks.
class BufferedWriter {
 public:
  BufferedWriter(File& file, std::uint64_t offset) : file_(file), offset_(offset) {}
  void write(std::string_view bytes);
  void flush();
  std::uint64_t position() const { return offset_ + buffer_.size(); }

 private:
  File& file_;
  std::uint64_t offset_;
  std::string buffer_;
};

// The companion file of a table: "Articulo.dbf" + ".cdx" -> "Articulo.cdx";
// an upper-case extension gives an upper-case companion.
std::string companionPath(const std::string& dbfPath, std::string_view lowerExt);
// The table's DBF path: adds ".dbf" when the name has no extension.
std::string dbfPathFor(const std::string& table);

}  // namespace dbfw
