#include "platform/table/CdxPage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/table/ByteOrder.h"
#include "platform/table/TableError.h"

namespace kit::table {

namespace {

std::string at(std::uint32_t offset) { return "page " + std::to_string(offset) + ": "; }

// A NUL-ended text inside [from, from+max) of the header.
std::string cString(const unsigned char* from, std::size_t max) {
  std::size_t n = 0;
  while (n < max && from[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(from), n);
}

}  // namespace

bool validPagePointer(std::uint32_t page, std::uint64_t fileSize) {
  return page != kNoPage && page % kCdxPageSize == 0 && page >= kCdxPageSize &&
         static_cast<std::uint64_t>(page) + kCdxPageSize <= fileSize;
}

std::uint32_t cdxRootOf(const unsigned char* headerPage, std::uint32_t offset, std::uint64_t fileSize,
                        const std::string& file) {
  const std::uint32_t root = le32(headerPage);
  if (!validPagePointer(root, fileSize) || root == offset || root == offset + kCdxPageSize)
    failCorrupt(file, at(offset) + "root pointer " + std::to_string(root) + " outside the file");
  return root;
}

CdxTagHeader parseCdxTagHeader(const unsigned char* b, std::uint32_t offset, std::uint64_t fileSize,
                               const std::string& file) {
  CdxTagHeader h;
  h.root = cdxRootOf(b, offset, fileSize, file);
  h.freeList = le32(b + 4);
  h.counter = le32(b + 8);
  h.keyLength = le16(b + 12);
  h.options = b[14];
  if (h.keyLength == 0 || h.keyLength > kMaxKeyLength)
    failCorrupt(file, at(offset) + "key length " + std::to_string(h.keyLength));
  h.descending = le16(b + 502) != 0;
  const std::uint16_t forLength = le16(b + 506);
  std::uint16_t keyPool = le16(b + 510);
  if (keyPool > 512) keyPool = 512;
  h.keyExpression = cString(b + 512, keyPool ? keyPool : 512);
  if (forLength > 0 && keyPool < 512)
    h.forExpression = cString(b + 512 + keyPool, std::min<std::size_t>(forLength, 512u - keyPool));
  return h;
}

void CdxNode::decode(const unsigned char* page, std::uint32_t offset, const KeyShape& shape,
                     std::uint64_t fileSize, const std::string& file, bool checkedBefore, bool lazy) {
  offset_ = offset;
  keyLength_ = shape.length;
  file_ = &file;
  checkedBefore_ = checkedBefore;
  decoded_ = 0;
  const std::uint16_t attr = le16(page);
  // Bit 0x04 marks the nodes of Visual FoxPro candidate tags.
  if (attr > 7) failCorrupt(file, at(offset) + "node type " + std::to_string(attr));
  root_ = (attr & 1) != 0;
  leaf_ = (attr & 2) != 0;
  count_ = le16(page + 2);
  left_ = le32(page + 4);
  right_ = le32(page + 8);
  for (const std::uint32_t sibling : {left_, right_})
    if (sibling != kNoPage && (!validPagePointer(sibling, fileSize) || sibling == offset))
      failCorrupt(file, at(offset) + "sibling pointer " + std::to_string(sibling) + " outside the file");
  std::memcpy(page_, page, kCdxPageSize);
  if (!leaf_) {
    decodeBranch(fileSize);
    return;
  }
  startLeaf(shape);
  if (!lazy && count_ > 0) unpack(count_ - 1);
}

// Leaf layout: bytes 12-13 free space, 14-17 record-number mask, 18
// duplicate-count mask, 19 trailing-count mask, 20-22 the bit widths of the
// three, 23 the bytes of one entry's packed numbers. From byte 24 the packed
// numbers of each key follow one another; the key bytes themselves are stored
// from the end of the page backwards, each key without its leading bytes
// shared with the key before (duplicate count) and without its trailing
// fill bytes (trailing count).
void CdxNode::startLeaf(const KeyShape& shape) {
  recMask_ = le32(page_ + 14);
  dupMask_ = page_[18];
  trailMask_ = page_[19];
  recBits_ = page_[20];
  dupBits_ = page_[21];
  const unsigned trailBits = page_[22];
  width_ = page_[23];
  if (count_ > 0 &&
      (width_ < 1 || width_ > 8 || recBits_ > 32 || dupBits_ > 16 || trailBits > 16 ||
       recBits_ + dupBits_ + trailBits > width_ * 8 || recMask_ == 0))
    failCorrupt(*file_, at(offset_) + "leaf entry layout");
  infoEnd_ = 24 + static_cast<std::size_t>(count_) * width_;
  if (infoEnd_ > kCdxPageSize)
    failCorrupt(*file_, at(offset_) + "key count " + std::to_string(count_) + " out of range");
  std::memset(fill_, shape.fill, sizeof fill_);
  infoMask_ = width_ >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * width_)) - 1;
  pos_ = kCdxPageSize;
  // Keys are put together 16 bytes at a time (moves the compiler makes
  // inline, where short calls to memcpy cost more than the copying); the
  // last chunk may spill past the key, so the buffer has room for it.
  keys_.resize(static_cast<std::size_t>(count_) * keyLength_ + 16);
  recnos_.resize(static_cast<std::size_t>(count_));
  dups_.resize(static_cast<std::size_t>(count_));
}

void CdxNode::unpack(int through) {
  for (int i = decoded_; i <= through; ++i) unpackEntry(i);
}

// Entry i, the ones before it unpacked.
inline void CdxNode::unpackEntry(int i) {
  constexpr std::size_t kChunk = 16;
  const std::size_t kl = keyLength_;
  unsigned char* out = keys_.data() + static_cast<std::size_t>(i) * kl;
  std::uint64_t packed;
  std::memcpy(&packed, page_ + 24 + static_cast<std::size_t>(i) * width_, sizeof packed);
  if constexpr (std::endian::native == std::endian::big) packed = __builtin_bswap64(packed);
  packed &= infoMask_;
  const auto recno = static_cast<std::uint32_t>(packed & recMask_);
  const auto dup = static_cast<std::size_t>((packed >> recBits_) & dupMask_);
  const auto trail = static_cast<std::size_t>((packed >> (recBits_ + dupBits_)) & trailMask_);
  if (dup + trail > kl || (i == 0 && dup > 0) || recno == 0)
    failCorrupt(*file_, at(offset_) + "leaf entry " + std::to_string(i + 1));
  const std::size_t stored = kl - dup - trail;
  if (pos_ < infoEnd_ + stored) failCorrupt(*file_, at(offset_) + "keys overlap the entry table");
  pos_ -= stored;
  // Keys are put together 16 bytes at a time (moves the compiler makes
  // inline); a chunk may spill past the key into room kept for it.
  // The shared beginning comes from the key before.
  for (std::size_t j = 0; j < dup; j += kChunk) std::memmove(out + j, out - kl + j, kChunk);
  // The stored bytes; whole chunks only while they stay inside the page.
  const unsigned char* from = page_ + pos_;
  if (pos_ + ((stored + kChunk - 1) & ~(kChunk - 1)) <= kCdxPageSize + 8) {
    for (std::size_t j = 0; j < stored; j += kChunk) std::memcpy(out + dup + j, from + j, kChunk);
  } else {
    std::memcpy(out + dup, from, stored);
  }
  for (std::size_t j = dup + stored; j < kl; j += kChunk) std::memcpy(out + j, fill_, kChunk);
  if (!checkedBefore_ && i > 0) {
    // Equal up to dup by construction; the first difference after it
    // decides (in practice the very next byte).
    const unsigned char* prev = out - kl;
    std::size_t j = dup;
    while (j < kl && prev[j] == out[j]) ++j;
    if (j < kl && prev[j] > out[j]) failCorrupt(*file_, at(offset_) + "keys out of order");
  }
  recnos_[static_cast<std::size_t>(i)] = recno;
  dups_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(dup);
  decoded_ = i + 1;
}

// Along the keys in order, knowing how many leading bytes the key before
// shares with the target (m): a key that shares more than m with the key
// before compares with the target as that key did; otherwise it equals the
// target up to its own shared count and is compared from there. Keys ascend,
// so the scan stops at the first one not below the target.
int CdxNode::scanLeaf(const KeyTarget& t) {
  const std::size_t len = std::min<std::size_t>(t.length, keyLength_);
  std::size_t m = 0;
  int cmp = 0;
  for (int i = 0; i < count_; ++i) {
    if (i >= decoded_) unpackEntry(i);
    const std::size_t d = std::min<std::size_t>(dups_[static_cast<std::size_t>(i)], len);
    if (i == 0 || d <= m) {
      const unsigned char* k = keys_.data() + static_cast<std::size_t>(i) * keyLength_;
      std::size_t j = i == 0 ? 0 : d;
      while (j < len && k[j] == t.key[j]) ++j;
      m = j;
      cmp = j == len ? 0 : (k[j] < t.key[j] ? -1 : 1);
    }
    const bool below = cmp < 0 || (cmp == 0 && (t.after || recnos_[static_cast<std::size_t>(i)] < t.recno));
    if (!below) return i;
  }
  return count_;
}

bool entryBelow(const unsigned char* key, std::uint32_t recno, const KeyTarget& t) {
  const int c = t.length ? std::memcmp(key, t.key, t.length) : 0;
  return c < 0 || (c == 0 && (t.after || recno < t.recno));
}

// Branch layout: from byte 12, each entry is the key, the record number and
// the child page, both numbers big-endian.
void CdxNode::decodeBranch(std::uint64_t fileSize) {
  const std::size_t kl = keyLength_;
  const std::size_t entry = kl + 8;
  if (count_ < 1 || 12 + static_cast<std::size_t>(count_) * entry > kCdxPageSize)
    failCorrupt(*file_, at(offset_) + "key count " + std::to_string(count_) + " out of range");
  decoded_ = count_;
  if (checkedBefore_) return;
  for (int i = 0; i < count_; ++i) {
    const unsigned char* e = branchEntry(i);
    if (i > 0 && std::memcmp(e - entry, e, kl) > 0) failCorrupt(*file_, at(offset_) + "keys out of order");
    const std::uint32_t child = be32(e + kl + 4);
    if (!validPagePointer(child, fileSize) || child == offset_)
      failCorrupt(*file_, at(offset_) + "child pointer " + std::to_string(child) + " outside the file");
  }
}

}  // namespace kit::table
