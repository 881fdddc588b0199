// A CDX compound index file: its tag directory and its pages, read on demand
// through a page cache.
//
// Pages are read only inside a ReadScope, which holds the index read lock
// (writers change the index under the write lock on the same byte, so no
// page changes while it is held; on network file systems taking the lock is
// also what makes the client look at the server's copy again) and checks the
// file's stamp: cached pages survive from one scope to the next only while
// the file is unchanged and was last written long enough ago that a write
// within the file system's clock granularity cannot hide behind an equal
// stamp. A scope costs three calls to the system (lock, stat, unlock) and
// one read per page missing from the cache.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/table/CdxPage.h"
#include "platform/table/TableFile.h"

namespace kit::table {

class CdxFile {
 public:
  struct DirectoryEntry {
    std::string name;            // upper case as stored, blanks removed
    std::uint32_t header = 0;    // offset of the tag's 1024-byte header
  };

  // Reads the tag directory. Raises EG_CORRUPTION (after a few attempts, in
  // case a writer was half-way) or EG_LOCK.
  CdxFile(std::unique_ptr<RandomAccessFile> file, int lockWaitMs);

  const std::string& name() const { return file_->name(); }
  bool stillAtPath() const { return file_->stillAtPath(); }
  const std::vector<DirectoryEntry>& directory() const { return directory_; }

  // Holds the read lock; pages may be read while it lives.
  class ReadScope {
   public:
    explicit ReadScope(CdxFile& cdx);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

   private:
    CdxFile& cdx_;
  };

  // The 512 bytes at `offset` (inside a ReadScope). The pointer stays valid
  // until the next call. Raises EG_CORRUPTION when the page is not wholly in
  // the file.
  const unsigned char* page(std::uint32_t offset);
  // The same, with the key length the page was last decoded with and found
  // sound under (0: never), valid until the next call; a page read anew
  // starts at 0.
  const unsigned char* page(std::uint32_t offset, std::uint16_t** checkedFor);
  // The tag header (two pages) at `offset`, decoded (inside a ReadScope).
  // Raises EG_CORRUPTION.
  CdxTagHeader tagHeader(std::uint32_t offset);
  // The file's size as of the current scope.
  std::uint64_t size() const { return size_; }
  // Drops every cached page (after meeting an inconsistent one).
  void forgetPages() { ++generation_; }

  // Runs op inside a ReadScope; when it meets an inconsistent page, drops
  // the cache and tries again a few times (a writer that does not lock may be
  // half-way), then lets the failure through. op may run more than once and
  // must start from scratch each time.
  template <class Op>
  auto withRetries(Op&& op) -> decltype(op());

  // Counters for tests and benchmarks.
  std::uint64_t pageReads() const { return pageReads_; }
  std::uint64_t lockedScopes() const { return lockedScopes_; }

 private:
  static bool isCorruption(const std::exception_ptr& e);
  static void backOff(int attempt);
  void lockAndCheck();
  void readDirectory();

  // 4 MB of pages at most (a power of two of sets, two pages a set): the
  // branches of a tag of several million keys and many of its leaves, while
  // a kiosk with its two index files stays small.
  static constexpr std::size_t kSets = 4096;
  // What a slot holds; apart from the bytes, so that finding a page touches
  // little memory.
  struct Slot {
    std::uint32_t offset;
    std::uint32_t generation;  // 0: empty
    std::uint16_t checkedFor;  // found sound under this key length; 0: not yet
  };
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };

  std::unique_ptr<RandomAccessFile> file_;
  int lockWaitMs_;
  std::vector<DirectoryEntry> directory_;
  // Zeroed on allocation and touched page by page, so memory grows only
  // with the pages actually read.
  std::unique_ptr<Slot[], Free> slots_;
  std::unique_ptr<unsigned char[], Free> bytes_;  // kCdxPageSize per slot
  std::vector<unsigned char> recent_;  // per set: the way used last
  std::uint32_t generation_ = 1;
  FileStamp stamp_;
  bool trusted_ = false;  // cached pages may be kept into the next scope
  bool locked_ = false;   // the current scope holds the read lock
  std::uint64_t size_ = 0;
  int scopes_ = 0;
  std::uint64_t pageReads_ = 0;
  std::uint64_t lockedScopes_ = 0;
};

inline constexpr int kCdxRetries = 4;

template <class Op>
auto CdxFile::withRetries(Op&& op) -> decltype(op()) {
  for (int attempt = 0;;) {
    try {
      ReadScope scope(*this);
      return op();
    } catch (...) {
      if (attempt + 1 >= kCdxRetries || !file_->live() || !isCorruption(std::current_exception())) throw;
      forgetPages();
    }
    backOff(attempt++);
  }
}

}  // namespace kit::table
