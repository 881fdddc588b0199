// Files as the xBase programs share them: on POSIX flock() stands for the
// share mode of the whole file (LOCK_EX exclusive, LOCK_SH shared) and an
// fcntl() write lock on byte 0x7FFFFFFE of a compound index for changing it;
// on Windows the same byte is locked with LockFileEx.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dbfw {

inline constexpr std::int64_t kIndexLockOffset = 0x7FFFFFFE;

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

  // flock() without waiting; raises kit::Error when another program holds
  // the file in a conflicting mode.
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
};

// The index byte lock (F_SETLKW, F_WRLCK): waits for other writers.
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
