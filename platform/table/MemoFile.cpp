#include "platform/table/MemoFile.h"

#include <cstring>

#include "platform/table/ByteOrder.h"
#include "platform/table/TableError.h"

namespace kit::table {

namespace {

// A memo file made of blocks of one size, memos found by block number.
class BlockMemo : public MemoFile {
 public:
  BlockMemo(std::unique_ptr<RandomAccessFile> file, std::uint32_t blockSize)
      : file_(std::move(file)), blockSize_(blockSize) {}
  std::uint32_t blockSize() const override { return blockSize_; }
  const std::string& name() const override { return file_->name(); }
  bool stillAtPath() const override { return file_->stillAtPath(); }

 protected:
  std::unique_ptr<RandomAccessFile> file_;
  std::uint32_t blockSize_;
};

// FPT: a 512-byte header whose bytes 6-7 (big-endian) give the block size;
// each memo starts on a block with its type (4 bytes) and length (4 bytes),
// both big-endian, then the bytes.
class FptMemo final : public BlockMemo {
 public:
  using BlockMemo::BlockMemo;

  std::string read(std::uint32_t block) const override {
    if (block == 0) return {};
    const std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize_;
    if (at < 512) failCorrupt(name(), "memo block " + std::to_string(block) + " inside the header");
    unsigned char head[8];
    if (file_->readAt(at, head, 8) != 8)
      failCorrupt(name(), "memo block " + std::to_string(block) + " beyond the end of the file");
    const std::uint32_t length = be32(head + 4);
    const std::uint64_t size = file_->stamp().size;
    if (length > kMaxMemoBytes || at + 8 + length > size)
      failCorrupt(name(), "memo at block " + std::to_string(block) + " longer than the file");
    std::string out(length, '\0');
    if (length && file_->readAt(at + 8, out.data(), length) != length)
      failCorrupt(name(), "memo at block " + std::to_string(block) + " cut short");
    return out;
  }
};

// DBT: dBase III memos are 512-byte blocks of text ended by 0x1A; dBase IV
// keeps its block size at bytes 20-21 (little-endian) and starts each memo
// with FF FF 08 00 and its length including those 8 bytes (little-endian).
class DbtMemo final : public BlockMemo {
 public:
  using BlockMemo::BlockMemo;

  std::string read(std::uint32_t block) const override {
    if (block == 0) return {};
    const std::uint64_t at = static_cast<std::uint64_t>(block) * blockSize_;
    const std::uint64_t size = file_->stamp().size;
    if (at >= size) failCorrupt(name(), "memo block " + std::to_string(block) + " beyond the end of the file");
    unsigned char head[8];
    const std::size_t got = file_->readAt(at, head, 8);
    if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
      const std::uint32_t total = le32(head + 4);
      if (total < 8 || total - 8 > kMaxMemoBytes || at + total > size)
        failCorrupt(name(), "memo at block " + std::to_string(block) + " longer than the file");
      std::string out(total - 8, '\0');
      if (total > 8 && file_->readAt(at + 8, out.data(), total - 8) != total - 8)
        failCorrupt(name(), "memo at block " + std::to_string(block) + " cut short");
      return out;
    }
    // Text up to the end mark.
    std::string out;
    char chunk[512];
    std::uint64_t pos = at;
    while (pos < size && out.size() <= kMaxMemoBytes) {
      const std::size_t n = file_->readAt(pos, chunk, sizeof chunk);
      if (n == 0) break;
      const void* end = std::memchr(chunk, 0x1A, n);
      if (end) {
        out.append(chunk, static_cast<std::size_t>(static_cast<const char*>(end) - chunk));
        return out;
      }
      out.append(chunk, n);
      pos += n;
    }
    return out;
  }
};

}  // namespace

std::unique_ptr<MemoFile> openFptMemo(std::unique_ptr<RandomAccessFile> file) {
  unsigned char head[8];
  if (file->readAt(0, head, 8) != 8) failCorrupt(file->name(), "shorter than a memo header");
  const std::uint32_t blockSize = be16(head + 6);
  if (blockSize == 0) failCorrupt(file->name(), "memo block size 0");
  return std::make_unique<FptMemo>(std::move(file), blockSize);
}

std::unique_ptr<MemoFile> openDbtMemo(std::unique_ptr<RandomAccessFile> file) {
  unsigned char head[24];
  const std::size_t got = file->readAt(0, head, sizeof head);
  if (got < 4) failCorrupt(file->name(), "shorter than a memo header");
  std::uint32_t blockSize = 512;
  if (got >= 22) {
    const std::uint32_t declared = le16(head + 20);
    if (declared >= 64 && declared % 64 == 0) blockSize = declared;
  }
  return std::make_unique<DbtMemo>(std::move(file), blockSize);
}

}  // namespace kit::table
