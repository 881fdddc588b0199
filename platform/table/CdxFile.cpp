#include "platform/table/CdxFile.h"

#include <chrono>
#include <new>
#include <cstring>
#include <thread>

#include "platform/table/CdxTag.h"
#include "platform/table/TableError.h"

namespace kit::table {

namespace {
// A file written less than this long ago may change again without its stamp
// changing (coarse file-system clocks); its pages are not kept.
constexpr std::int64_t kQuietNs = 3'000'000'000;
}  // namespace

CdxFile::CdxFile(std::unique_ptr<RandomAccessFile> file, int lockWaitMs)
    : file_(std::move(file)),
      lockWaitMs_(lockWaitMs),
      slots_(static_cast<Slot*>(std::calloc(kSets * 2, sizeof(Slot)))),
      bytes_(static_cast<unsigned char*>(std::calloc(kSets * 2, kCdxPageSize))),
      recent_(kSets, 0) {
  if (!slots_ || !bytes_) throw std::bad_alloc();
  withRetries([&] {
    readDirectory();
    return 0;
  });
}

CdxFile::ReadScope::ReadScope(CdxFile& cdx) : cdx_(cdx) {
  if (cdx_.scopes_++ > 0) return;  // nested: the outer scope holds the lock
  try {
    cdx_.lockAndCheck();
  } catch (...) {
    if (cdx_.locked_) {
      cdx_.file_->unlockIndexRead();
      cdx_.locked_ = false;
    }
    --cdx_.scopes_;
    throw;
  }
}

CdxFile::ReadScope::~ReadScope() {
  if (--cdx_.scopes_ > 0) return;
  if (cdx_.locked_) {
    cdx_.file_->unlockIndexRead();
    cdx_.locked_ = false;
  }
}

// Takes the read lock and brings the cache in line with the file.
void CdxFile::lockAndCheck() {
  if (!file_->lockIndexRead(lockWaitMs_)) fail(EG_LOCK, name() + ": the index stays locked by a writer");
  locked_ = true;
  ++lockedScopes_;
  const FileStamp st = file_->stamp();
  if (!trusted_ || !(st == stamp_)) ++generation_;
  stamp_ = st;
  size_ = st.size;
  trusted_ = wallClockNs() - st.mtimeNs > kQuietNs;
}

const unsigned char* CdxFile::page(std::uint32_t offset) {
  std::uint16_t* checkedFor = nullptr;
  return page(offset, &checkedFor);
}

const unsigned char* CdxFile::page(std::uint32_t offset, std::uint16_t** checkedFor) {
  const std::size_t set = (offset / kCdxPageSize) & (kSets - 1);
  Slot* ways = slots_.get() + set * 2;
  for (std::size_t w = 0; w < 2; ++w) {
    if (ways[w].generation == generation_ && ways[w].offset == offset) {
      recent_[set] = static_cast<unsigned char>(w);
      *checkedFor = &ways[w].checkedFor;
      return bytes_.get() + (set * 2 + w) * kCdxPageSize;
    }
  }
  if (offset == kNoPage || static_cast<std::uint64_t>(offset) + kCdxPageSize > size_)
    failCorrupt(name(), "page " + std::to_string(offset) + " beyond the end of the file");
  const std::size_t victim = recent_[set] ? 0 : 1;
  Slot& s = ways[victim];
  unsigned char* bytes = bytes_.get() + (set * 2 + victim) * kCdxPageSize;
  recent_[set] = static_cast<unsigned char>(victim);
  s.generation = 0;  // its bytes are about to go, whether the read succeeds or raises
  ++pageReads_;
  if (file_->readAt(offset, bytes, kCdxPageSize) != kCdxPageSize) {
    failCorrupt(name(), "page " + std::to_string(offset) + " cut short");
  }
  s.offset = offset;
  s.generation = generation_;
  s.checkedFor = 0;
  *checkedFor = &s.checkedFor;
  return bytes;
}

CdxTagHeader CdxFile::tagHeader(std::uint32_t offset) {
  unsigned char bytes[kCdxHeaderSize];
  std::memcpy(bytes, page(offset), kCdxPageSize);
  std::memcpy(bytes + kCdxPageSize, page(offset + kCdxPageSize), kCdxPageSize);
  return parseCdxTagHeader(bytes, offset, size_, name());
}

bool CdxFile::isCorruption(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const Error& err) {
    return err.GENCODE == EG_CORRUPTION;
  } catch (...) {
    return false;
  }
}

void CdxFile::backOff(int attempt) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1 << (2 * attempt)));  // 1, 4, 16 ms
}

// The directory is a tag of its own at offset 0: its keys are the tag names,
// its record numbers the offsets of the tags' headers. A cursor walks it as
// it walks any tag.
void CdxFile::readDirectory() {
  directory_.clear();
  if (size_ < kCdxHeaderSize) failCorrupt(name(), "shorter than an index header");
  const CdxTagHeader dir = tagHeader(kCdxDirectoryAt);
  KeyFormat format;
  format.length = dir.keyLength;  // names: character keys
  const CdxTag tag(*this, "directory", kCdxDirectoryAt, dir, format);
  CdxCursor c(tag);
  for (c.first(); c.valid(); c.next()) {
    const auto* k = reinterpret_cast<const char*>(c.key());
    std::size_t n = dir.keyLength;
    while (n > 0 && (k[n - 1] == ' ' || k[n - 1] == '\0')) --n;
    DirectoryEntry e;
    e.name.assign(k, n);
    for (char& ch : e.name)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    e.header = c.recno();
    if (e.name.empty() || e.header % kCdxPageSize != 0 || e.header == kCdxDirectoryAt ||
        static_cast<std::uint64_t>(e.header) + kCdxHeaderSize > size_)
      failCorrupt(name(), "tag directory entry " + std::to_string(directory_.size() + 1));
    directory_.push_back(std::move(e));
  }
}

}  // namespace kit::table
